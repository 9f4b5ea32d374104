#include "reader/download_controller.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <thread>

#include "app/main_window.h"
#include "download/chapter_list.h"
#include "download/toc_parse.h"
#include "download/update_all.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/bookshelf_view.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "library/library_db.h"
#include "rules/rule_context.h"
#include "rules/site_rule.h"
#include "settings/settings_table.h"
#include "text/printable.h"

namespace tml::gui {

// Runs on the worker thread; every call is posted to the window's thread.
class DownloadController::Events : public download::DownloadEvents {
 public:
  explicit Events(DownloadController& owner) : m_owner(owner) {}
  void downloadStatus(download::WorkerId id, const std::string& text) override {
    QMetaObject::invokeMethod(
        &m_owner,
        [o = &m_owner, id, t = QString::fromStdString(text::printableField(text))] { o->onStatus(id, t); },
        Qt::QueuedConnection);
  }
  void downloadFinished(download::WorkerId id) override {
    QMetaObject::invokeMethod(
        &m_owner, [o = &m_owner, id] { o->onFinished(id); }, Qt::QueuedConnection);
  }

 private:
  DownloadController& m_owner;
};

namespace {

QLabel* panel(MainWindow& w, int n) {
  return w.downsb()->findChild<QLabel*>(QStringLiteral("downsb%1").arg(n));
}

}  // namespace

DownloadController::DownloadController(MainWindow& window)
    : QObject(&window),
      m_window(window),
      m_settings(
          std::make_unique<settings::SettingsTable>(window.paths().settingsFile(), std::filesystem::path())),
      m_rules(std::make_unique<rules::SiteRuleStore>()),
      m_events(std::make_unique<Events>(*this)) {
  m_settings->setwritable(false);
  m_downloader = std::make_unique<download::Downloader>(
      download::WorkerEnv{window.paths(), m_rules.get(), m_settings.get()}, *m_events);
  m_downtime = new QTimer(this);
  m_downtime->setInterval(100);
  connect(m_downtime, &QTimer::timeout, this, &DownloadController::downtimeTimer);

  window.startBookDownload = [this](library::Id bookId, const QString&, ShelfNode* node) {
    if (!node) node = m_window.bookshelf()->getbn(bookId);
    if (node) startdown(node, download::DownMode::Full);
  };
  window.stopDownload = [this] { stopdown(); };
  window.startupSequence().add("autodbook", [this] {
    if (m_window.settings().get(settings::autodbook) == "1") startUpdateAll();
  });

  auto on = [&](const char* id, std::function<void()> f) {
    if (QAction* a = window.command(QString::fromLatin1(id))) {
      a->setEnabled(true);
      connect(a, &QAction::triggered, this, std::move(f));
    }
  };
  on("update", [this] {
    if (running()) {
      stopdown();
    } else if (m_window.currentBook().isOpen()) {
      ShelfNode* node = m_window.currentBook().node;
      if (!node) node = m_window.bookshelf()->getbn(m_window.currentBook().id);
      if (node) startdown(node, download::DownMode::Full);
    }
  });
  on("updateAllBar", [this] {
    // While a worker runs the toolbar button reads "停止更新", so it stops.
    if (running()) {
      stopdown();
    } else {
      startUpdateAll();
    }
  });
  on("updateAll", [this] {
    // The book menu's entry never stops anything: it refuses while a worker runs.
    if (running()) {
      m_window.tsxx(QStringLiteral("当前有小说正在更新，不可以同时更新多本小说!"));
    } else {
      startUpdateAll();
    }
  });
  on("downloadUpdates", [this] {
    ShelfNode* node = m_window.bookshelf()->selectedNode();
    if (!node || !node->isBook()) {
      m_window.tsxx(QStringLiteral("当前没有选中小说!"));
    } else if (running()) {
      m_window.tsxx(QStringLiteral("当前有小说正在更新，不可以同时更新多本小说!"));
    } else {
      startdown(node, download::DownMode::Full);
    }
  });
  on("stopUpdate", [this] { stopdown(); });
  on("redownloadSelected", [this] {
    if (!m_window.currentBook().isOpen()) return;
    if (m_window.mululv()->selectedRow() < 0) {
      m_window.tsxx(QStringLiteral("当前没有选中任何章节!"));
    } else if (needIdle()) {
      startdown(m_window.currentBook().node, download::DownMode::Selected);
    }
  });
  on("redownloadBlank", [this] {
    if (m_window.currentBook().isOpen() && needIdle()) {
      startdown(m_window.currentBook().node, download::DownMode::Blank);
    }
  });
  on("syncOrder", [this] { syncOrder(); });
  on("redownloadNames", [this] { rereadNames(); });
}

DownloadController::~DownloadController() {
  // The downloader joins its threads; events already posted die with this object.
  m_downloader.reset();
}

bool DownloadController::needIdle() {
  if (!running()) return true;
  m_window.tsxx(QStringLiteral("当前下载更新进程执行中，不可以执行该操作!"));
  return false;
}

bool DownloadController::updateAllActive() const { return m_downtime->isActive(); }

bool DownloadController::startdown(ShelfNode* node, download::DownMode mode) {
  if (!node || !node->isBook() || running()) return false;
  download::DownloadJob job;
  job.bookId = node->item.id;
  job.bookName = node->item.name.toStdString();
  job.mode = mode;
  job.muluUrl = node->item.muluurl.toStdString();
  if (mode == download::DownMode::Selected) {
    ChapterModel* model = m_window.mululv()->chapterModel();
    for (int row : m_window.mululv()->selectedRowList())
      job.selectedIds.push_back(model->row(row).chapter.zhangjieId);
  }
  for (int n = 0; n < settings::kSettingCount; ++n) m_settings->set(n, m_window.settings().get(n));
  m_rules->replace(m_window.siteRules().snapshot());
  m_window.bookshelf()->setBookUpdating(node, true);
  panel(m_window, 0)
      ->setText(QString::fromStdString(text::printableField(download::status::book(job.bookName))));
  panel(m_window, 1)->setText(QString::fromUtf8(download::status::kStart));
  m_window.downsb()->show();
  setButtons(true);
  return m_downloader->start(std::move(job)).has_value();
}

void DownloadController::onStatus(download::WorkerId id, const QString& text) {
  if (m_downloader->isCurrent(id)) panel(m_window, 1)->setText(text);
}

void DownloadController::onFinished(download::WorkerId id) {
  if (auto job = m_downloader->enddown(id)) enddownWindow(*job);
}

void DownloadController::enddownWindow(const download::DownloadJob& job) {
  if (m_window.currentBook().id == job.bookId) m_window.chapters()->checkredrawmulu(job.bookId);
  ShelfNode* node = m_window.bookshelf()->getbn(job.bookId);
  if (node) {
    m_window.bookshelf()->redrawbookx(job.bookId, node);
    m_window.bookshelf()->setBookUpdating(node, false);
  }
  panel(m_window, 1)->setText(QString::fromUtf8(download::status::kStopped));
  setButtons(false);
  m_window.downsb()->hide();
  Q_EMIT downloadEnded(job.bookId);
}

void DownloadController::stopdown() {
  m_downtime->stop();
  if (auto job = m_downloader->stopdown()) enddownWindow(*job);
  panel(m_window, 1)->setText(QString::fromUtf8(download::status::kStopped));
  setButtons(false);
  m_window.downsb()->hide();
}

void DownloadController::setButtons(bool busy) {
  QStyle* style = QApplication::style();
  for (QToolButton* b : m_window.toolbarButtons()) {
    QAction* a = b->defaultAction();
    if (!a) continue;
    const bool update = a == m_window.command(QStringLiteral("update"));
    const bool all = a == m_window.command(QStringLiteral("updateAllBar"));
    if (!update && !all) continue;
    const QString caption = busy     ? QStringLiteral("停止更新")
                            : update ? QStringLiteral("更新")
                                     : QStringLiteral("更新全部");
    a->setIconText(caption);  // the toolbar caption; the menu entry keeps its text
    a->setIcon(style->standardIcon(busy ? QStyle::SP_BrowserStop : QStyle::SP_BrowserReload));
  }
}

void DownloadController::startUpdateAll() {
  m_downindex = 0;
  m_downtime->start();
}

void DownloadController::downtimeTimer() {
  if (running()) return;
  std::vector<download::ShelfNode> order;
  std::vector<ShelfNode*> nodes;
  std::function<void(ShelfNode*)> walk = [&](ShelfNode* n) {
    order.push_back({n->level, n->item.id, n->item.downtype});
    nodes.push_back(n);
    for (auto& c : n->children) walk(c.get());
  };
  if (ShelfNode* root = m_window.bookshelf()->model()->root()) walk(root);
  auto next = download::nextUpdateAllIndex(order, m_downindex);
  if (!next) {
    m_downtime->stop();
    return;
  }
  m_downindex = *next;
  ShelfNode* book = nodes[*next];
  if (book->parent) m_window.booktree()->expand(m_window.bookshelf()->model()->indexOf(book->parent));
  startdown(book, download::DownMode::Full);
}

std::string DownloadController::fetchTocPage(const QString& muluurl, const rules::SiteRule& rule,
                                             rules::RuleContext& context) {
  // The fetch runs beside the window, which keeps handling events meanwhile.
  std::string page;
  QEventLoop loop;
  std::thread worker([&] {
    page = download::fetchToc(context, muluurl.toStdString(), rule);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  return page;
}

void DownloadController::syncOrder() {
  const CurrentBook& book = m_window.currentBook();
  if (!book.isOpen() || !book.node || !needIdle() || !m_window.db()) return;
  auto rule = m_window.siteRules().forUrl(book.node->item.muluurl.toStdString());
  if (!rule) return;
  rules::RuleContext context;
  context.settings = &m_window.settings();
  const std::string page = fetchTocPage(book.node->item.muluurl, *rule, context);
  download::stozjpx(context, page, book.id, *rule, *m_window.db());
  m_window.chapters()->refresh(app::ReadingPane);
}

void DownloadController::rereadNames() {
  const CurrentBook& book = m_window.currentBook();
  if (!book.isOpen() || !book.node) return;
  const int row = m_window.mululv()->selectedRow();
  if (row < 0) {
    m_window.tsxx(QStringLiteral("当前没有选中任何章节!"));
    return;
  }
  if (!needIdle() || !m_window.db()) return;
  auto rule = m_window.siteRules().forUrl(book.node->item.muluurl.toStdString());
  if (!rule) return;
  const library::Chapter chapter = m_window.mululv()->chapterModel()->row(row).chapter;
  rules::RuleContext context;
  context.settings = &m_window.settings();
  const std::string page = fetchTocPage(book.node->item.muluurl, *rule, context);
  if (download::regetzjfjnm(context, page, book.id, chapter.zhangjieId, chapter.zhangjieUrl, *rule,
                            *m_window.db())) {
    m_window.chapters()->redrawKeepingSelection(m_window.mululv());
  }
}

}  // namespace tml::gui
