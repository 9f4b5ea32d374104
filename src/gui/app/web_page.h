#pragma once

#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>

namespace tml::gui {

// Browser pages give the program commands through links of the form
// about:blank?[act/...][name/value]... Chromium commits about:blank links
// without asking the page, so a script injected into every document catches
// clicks on such links and window.open calls and re-sends the address on the
// program's own scheme, where it is caught here and never navigates.
class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  static constexpr const char* kCommandScheme = "tmlcmd";

  // Registers the command scheme; must run before the QApplication exists.
  static void registerScheme();

  explicit WebPage(QObject* parent = nullptr);

  // The address a command URL carries, or empty for any other URL.
  static QString commandAddress(const QUrl& url);

 Q_SIGNALS:
  void pageCommand(const QString& address);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

// Requests on the command scheme that reach the network layer (for example
// from a frame) end here: the command is passed on and the request is
// answered empty.
class CommandSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 Q_SIGNALS:
  void pageCommand(const QString& address);
};

}  // namespace tml::gui
