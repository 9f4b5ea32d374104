#include "skins/skin_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <climits>

#include "app/feature_shell.h"
#include "app/off_ui_thread.h"
#include "app/web_page.h"
#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "net/http_client.h"
#include "reader/page_command.h"
#include "rules/rule_expr.h"
#include "settings/settings_table.h"
#include "skins/skin_chrome.h"
#include "skins/skin_list.h"
#include "skins/window_options.h"

namespace tml::gui {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A command link's parameter, as the page gave it.
QString param(const std::string& address, const char* name) {
  return QString::fromStdString(rules::geturlcansx(address, name));
}

QWebEngineView* browser(QWidget* parent, WebPage* page) {
  auto* view = new QWebEngineView(parent);
  page->setParent(view);
  view->setPage(page);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  return view;
}

}  // namespace

SkinManager::SkinManager(FeatureShell& shell, SkinChrome& chrome)
    : QDialog(shell.window()),
      m_shell(shell),
      m_chrome(chrome),
      m_tabs(new QTabWidget(this)),
      m_listPage(new WebPage),
      m_galleryPage(new WebPage),
      m_progress(new QProgressBar(this)) {
  setObjectName(QStringLiteral("skinform"));
  setWindowTitle(QStringLiteral("皮肤管理"));
  setModal(true);
  m_list = browser(this, m_listPage);
  m_gallery = browser(this, m_galleryPage);
  auto* galleryTab = new QWidget(this);
  auto* galleryLayout = new QVBoxLayout(galleryTab);
  galleryLayout->setContentsMargins(0, 0, 0, 0);
  galleryLayout->addWidget(m_gallery, 1);
  galleryLayout->addWidget(m_progress);
  m_progress->setFormat(QStringLiteral("%v / %m"));
  m_progress->hide();
  m_tabs->addTab(m_list, QStringLiteral("我的皮肤"));
  m_tabs->addTab(galleryTab, QStringLiteral("更多皮肤"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_tabs);
  resize(620, 420);

  connect(m_listPage, &WebPage::pageCommand, this, &SkinManager::urlactdo1);
  connect(m_galleryPage, &WebPage::pageCommand, this, &SkinManager::urlactdo);
  // The page's body is the list, put in once the page has loaded.
  connect(m_listPage, &QWebEnginePage::loadFinished, this, [this](bool) {
    const QString json =
        QString::fromUtf8(QJsonDocument(QJsonArray{m_listText}).toJson(QJsonDocument::Compact));
    m_listPage->runJavaScript(QStringLiteral("document.body.innerHTML = %1[0];").arg(json),
                              [this](const QVariant&) { Q_EMIT listShown(); });
  });
}

void SkinManager::reloadList() {
  m_listText = q(skins::readSkinList(m_shell.paths().path("skins")));
  m_listPage->load(
      QUrl::fromLocalFile(QString::fromStdString(m_shell.paths().path("skins/skin.html").string())));
}

void SkinManager::open() {
  reloadList();
  const std::string version = m_shell.settings().get(settings::versionid);
  const std::string base = m_shell.serviceAddress(QString()).toStdString();
  if (!base.empty()) m_galleryPage->load(QUrl(q(skins::skinGalleryUrl(base, version))));
  m_tabs->setCurrentIndex(0);
  exec();
}

void SkinManager::urlactdo(const QString& address) {
  const std::string a = reader::decodeBrowserAddress(address.toStdString());
  if (!reader::isPageCommand(a)) return;
  const QString act = param(a, "act");
  if (act == QLatin1String("dskin"))
    dskin(param(a, "skinurl"), param(a, "skinpic"), param(a, "downname"), param(a, "skinname"));
  else if (act == QLatin1String("cantdo"))
    m_shell.tsxx(param(a, "err"));
}

void SkinManager::urlactdo1(const QString& address) {
  const std::string a = reader::decodeBrowserAddress(address.toStdString());
  if (!reader::isPageCommand(a)) return;
  const QString act = param(a, "act");
  if (act == QLatin1String("uskin"))
    cskin(param(a, "skinname"));
  else if (act == QLatin1String("sskin"))
    sskin(param(a, "skinname"));
}

void SkinManager::dskin(const QString& skinurl, const QString& skinpic, const QString& downname,
                        const QString& skinname) {
  // Only the last part of the offered name is used, so a gallery cannot
  // write outside the skins folder.
  const auto name = skins::skinDownloadName(downname.toStdString());
  if (!name) {
    m_shell.tsxx(q(skins::kSkinDownloadFailed));
    return;
  }
  auto client = net::creathttp(30000, &m_shell.settings());
  QPointer<QProgressBar> bar = m_progress;
  client->setProgress([bar](std::uint64_t received, std::uint64_t total) {
    QMetaObject::invokeMethod(
        bar,
        [bar, received, total] {
          if (!bar) return;
          bar->setMaximum(total > 0 ? static_cast<int>(qMin<std::uint64_t>(total, INT_MAX)) : 0);
          bar->setValue(static_cast<int>(qMin<std::uint64_t>(received, INT_MAX)));
        },
        Qt::QueuedConnection);
  });
  m_progress->setValue(0);
  m_progress->show();
  setEnabled(false);
  const std::string url = skinurl.toStdString();
  client->setCancelFlag(&m_cancel);
  const net::FetchResult page = runOffUiThread([&] { return client->get(url); }, &m_cancel);
  setEnabled(true);
  m_progress->hide();
  if (m_cancel.load()) return;  // the program is ending

  const std::filesystem::path file = m_shell.paths().path("skins") / *name;
  if (!page.ok() || fs::writeFileAtomic(file, page.body)) {
    m_shell.tsxx(q(skins::kSkinDownloadFailed));
    return;
  }
  nskin(q(*name), skinpic, skinname);
  cskin(q(*name));
}

void SkinManager::nskin(const QString& fileName, const QString& skinpic, const QString& skinname) {
  const std::filesystem::path dir = m_shell.paths().path("skins");
  const std::string list = skins::readSkinList(dir);
  skins::writeSkinList(dir, skins::installSkinLine(list, fileName.toStdString(), skinpic.toStdString(),
                                                   skinname.toStdString()));
  reloadList();
}

void SkinManager::cskin(const QString& fileName) {
  // The list's names are file names in the skins folder and nothing else.
  const auto name = skins::skinDownloadName(fileName.toStdString());
  if (!name || q(*name) != fileName) return;
  skins::storeSkinChoice(m_shell.settings(), *name);
  m_chrome.useskin(false);
}

void SkinManager::sskin(const QString& fileName) {
  const std::string name = fileName.toStdString();
  const std::string_view refusal =
      skins::skinDeleteRefusal(name, m_shell.settings().get(settings::defaultskin));
  if (!refusal.empty()) {
    m_shell.tsxx(q(refusal));
    return;
  }
  if (!m_shell.qrxx(q(skins::kSkinDeleteQuestion))) return;
  const std::filesystem::path dir = m_shell.paths().path("skins");
  skins::writeSkinList(dir, skins::removeSkinLines(skins::readSkinList(dir), name));
  reloadList();
}

}  // namespace tml::gui
