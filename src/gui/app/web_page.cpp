#include "app/web_page.h"

#include <QAction>
#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace tml::gui {

namespace {

// Runs before the page's own scripts. Clicks are caught in the capture phase
// so that page handlers cannot let the about:blank navigation through.
const char* kHookScript = R"JS(
(function () {
  if (window.__tmlHooked) return;
  window.__tmlHooked = true;
  function isCommand(u) { return typeof u === 'string' && u.toLowerCase().indexOf('about:blank?') === 0; }
  function send(u) { window.location.href = 'tmlcmd:' + encodeURIComponent(u); }
  document.addEventListener('click', function (e) {
    var n = e.target;
    while (n && n.nodeName !== 'A') n = n.parentNode;
    if (!n) return;
    var href = n.getAttribute('href');
    if (isCommand(href)) { e.preventDefault(); e.stopPropagation(); send(href); }
  }, true);
  var open = window.open;
  window.open = function (u) {
    if (isCommand(u)) { send(u); return null; }
    return open.apply(window, arguments);
  };
})();
)JS";

}  // namespace

void WebPage::registerScheme() {
  QWebEngineUrlScheme scheme(kCommandScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

WebPage::WebPage(QObject* parent) : QWebEnginePage(parent) {
  QWebEngineProfile* profile = this->profile();
  if (!profile->urlSchemeHandler(kCommandScheme)) {
    auto* handler = new CommandSchemeHandler(profile);
    profile->installUrlSchemeHandler(kCommandScheme, handler);
  }
  auto* handler = qobject_cast<CommandSchemeHandler*>(
      const_cast<QWebEngineUrlSchemeHandler*>(profile->urlSchemeHandler(kCommandScheme)));
  if (handler) connect(handler, &CommandSchemeHandler::pageCommand, this, &WebPage::pageCommand);

  QWebEngineScript script;
  script.setName(QStringLiteral("tml-command-links"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(QString::fromUtf8(kHookScript));
  scripts().insert(script);

  // No context menu in the embedded browser; new windows (Ctrl+N and
  // target=_blank) are refused by createWindow.
  action(QWebEnginePage::OpenLinkInNewWindow)->setEnabled(false);
  action(QWebEnginePage::OpenLinkInNewTab)->setEnabled(false);
}

QString WebPage::commandAddress(const QUrl& url) {
  if (url.scheme() != QLatin1String(kCommandScheme)) return {};
  return QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (url.scheme() == QLatin1String(kCommandScheme)) {
    // Sent once the browser is out of its navigation check: a command may
    // ask a question (a nested event loop) and load this very page again,
    // which the browser does not allow from inside the check.
    QMetaObject::invokeMethod(
        this, [this, address = commandAddress(url)] { Q_EMIT pageCommand(address); }, Qt::QueuedConnection);
    return false;
  }
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* WebPage::createWindow(WebWindowType) { return nullptr; }

void CommandSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  Q_EMIT pageCommand(WebPage::commandAddress(job->requestUrl()));
  auto* body = new QBuffer(job);
  body->setData(QByteArray());
  job->reply("text/plain", body);
}

}  // namespace tml::gui
