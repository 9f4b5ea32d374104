#include "download/download_controller.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QTimer>

#include "app/feature_shell.h"
#include "app/startup_sequence.h"
#include "download/chapter_list.h"
#include "download/toc_refetch.h"
#include "download/update_all.h"
#include "fs/app_paths.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "library/library_db.h"
#include "library/notices.h"
#include "rules/rule_context.h"
#include "rules/site_rule.h"
#include "settings/settings_table.h"
#include "text/codec.h"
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
  void chapterBlank(download::WorkerId id, library::Id zhangjieId, download::BlankReason reason,
                    const std::string&) override {
    QMetaObject::invokeMethod(
        &m_owner, [o = &m_owner, id, zhangjieId, reason] { o->onBlank(id, zhangjieId, reason); },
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

constexpr const char* kOneAtATime = "当前有小说正在更新，不可以同时更新多本小说!";

// Commands that start or stop a download, or read a table of contents again:
// none of them may run while a table of contents is being read again.
constexpr Command kRefetchBlocked[] = {
    Command::update,          Command::updateAllBar, Command::updateAll,
    Command::downloadUpdates, Command::stopUpdate,   Command::redownloadSelected,
    Command::redownloadBlank, Command::syncOrder,    Command::redownloadNames};

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

DownloadController::DownloadController(FeatureShell& shell, BookshelfController* bookshelf,
                                       ChapterListController* chapters, QObject* parent)
    : QObject(parent),
      m_shell(shell),
      m_bookshelf(bookshelf),
      m_chapters(chapters),
      m_settings(copyOptions()),
      m_rules(std::make_unique<rules::SiteRuleStore>()),
      m_events(std::make_unique<Events>(*this)),
      m_refetch(new TocRefetch(this)) {
  m_downloader = std::make_unique<download::Downloader>(
      download::WorkerEnv{shell.paths(), m_rules.get(), m_settings.get()}, *m_events);
  m_downtime = new QTimer(this);
  m_downtime->setInterval(100);
  connect(m_downtime, &QTimer::timeout, this, &DownloadController::downtimeTimer);
  connect(m_refetch, &TocRefetch::busyChanged, this, &DownloadController::setRefetchCommands);

  ShellEvents& events = shell.events();
  // A book just added is downloaded at once when nothing else runs.
  connect(&events, &ShellEvents::bookAdded, this, [this](qint64 bookId) {
    if (running() || refetching()) return;
    if (ShelfNode* node = m_bookshelf->getbn(bookId)) startdown(node, download::DownMode::Full);
  });
  connect(&events, &ShellEvents::bookDeleting, this, [this](qint64 bookId) {
    const download::DownloadJob* job = m_downloader->currentJob();
    if (job && job->bookId == bookId) stopdown();
    if (m_refetch->bookId() == bookId) m_refetch->cancel();
  });
  shell.startupSequence().add("autodbook", [this] {
    if (m_shell.settings().get(settings::autodbook)) startUpdateAll();
  });
  wireCommands();
}

DownloadController::~DownloadController() {
  // The downloader joins its threads; events already posted die with this object.
  m_downloader.reset();
}

void DownloadController::wireCommands() {
  FeatureShell& s = m_shell;
  s.provide(Command::update, this, [this] {
    if (running()) {
      stopdown();
    } else if (m_shell.currentBook().isOpen()) {
      ShelfNode* node = m_shell.currentBook().node;
      if (!node) node = m_bookshelf->getbn(m_shell.currentBook().id);
      if (node) startdown(node, download::DownMode::Full);
    }
  });
  s.provide(Command::updateAllBar, this, [this] {
    // While a worker runs the toolbar button reads "停止更新", so it stops.
    if (running()) {
      stopdown();
    } else {
      startUpdateAll();
    }
  });
  s.provide(Command::updateAll, this, [this] {
    // The book menu's entry never stops anything: it refuses while a worker runs.
    if (running()) {
      m_shell.tsxx(QString::fromUtf8(kOneAtATime));
    } else {
      startUpdateAll();
    }
  });
  s.provide(Command::downloadUpdates, this, [this] {
    ShelfNode* node = m_bookshelf->selectedNode();
    if (!node || !node->isBook()) {
      m_shell.tsxx(q(library::kNoBookSelected));
    } else if (running()) {
      m_shell.tsxx(QString::fromUtf8(kOneAtATime));
    } else {
      startdown(node, download::DownMode::Full);
    }
  });
  s.provide(Command::stopUpdate, this, [this] { stopdown(); });
  s.provide(Command::redownloadSelected, this, [this] {
    if (!m_shell.currentBook().isOpen()) return;
    if (m_chapters->mululv()->selectedRow() < 0) {
      m_shell.tsxx(q(library::kNoChapterSelected));
    } else if (needIdle()) {
      startdown(m_shell.currentBook().node, download::DownMode::Selected);
    }
  });
  s.provide(Command::redownloadBlank, this, [this] {
    if (m_shell.currentBook().isOpen() && needIdle()) {
      startdown(m_shell.currentBook().node, download::DownMode::Blank);
    }
  });
  s.provide(Command::syncOrder, this, [this] { syncOrder(); });
  s.provide(Command::redownloadNames, this, [this] { rereadNames(); });
}

std::unique_ptr<settings::SettingsTable> DownloadController::copyOptions() const {
  auto copy =
      std::make_unique<settings::SettingsTable>(m_shell.paths().settingsFile(), std::filesystem::path());
  copy->setwritable(false);
  for (int n = 0; n < settings::kSettingCount; ++n) copy->set(n, m_shell.settings().get(n));
  return copy;
}

bool DownloadController::needIdle() {
  if (!running()) return true;
  m_shell.tsxx(QStringLiteral("当前下载更新进程执行中，不可以执行该操作!"));
  return false;
}

bool DownloadController::refetching() const { return m_refetch->busy(); }

bool DownloadController::updateAllActive() const { return m_downtime->isActive(); }

bool DownloadController::startdown(ShelfNode* node, download::DownMode mode) {
  if (!node || !node->isBook() || running() || refetching()) return false;
  download::DownloadJob job;
  job.bookId = node->item.id;
  job.bookName = node->item.name.toStdString();
  job.mode = mode;
  job.muluUrl = node->item.muluurl.toStdString();
  if (mode == download::DownMode::Selected) {
    ChapterModel* model = m_chapters->muluModel();
    for (int row : m_chapters->mululv()->selectedRowList())
      job.selectedIds.push_back(model->row(row).chapter.zhangjieId);
  }
  for (int n = 0; n < settings::kSettingCount; ++n) m_settings->set(n, m_shell.settings().get(n));
  m_rules->replace(m_shell.siteRules().snapshot());
  const library::Id bookId = job.bookId;
  const std::string bookName = job.bookName;
  if (!m_downloader->start(std::move(job))) return false;
  m_report.clear();
  m_shell.setStatusText(0, QString::fromStdString(text::printableField(download::status::book(bookName))));
  m_shell.setStatusText(1, QString::fromUtf8(download::status::kStart));
  setButtons(true);
  Q_EMIT m_shell.events().downloadStateChanged(bookId, true);
  return true;
}

void DownloadController::onStatus(download::WorkerId id, const QString& text) {
  if (m_downloader->isCurrent(id)) m_shell.setStatusText(1, text);
}

void DownloadController::onBlank(download::WorkerId id, library::Id zhangjieId,
                                 download::BlankReason reason) {
  if (m_downloader->isCurrent(id)) m_report.add(zhangjieId, reason);
}

void DownloadController::onFinished(download::WorkerId id) {
  auto job = m_downloader->enddown(id);
  if (!job) return;
  enddownWindow(*job);
  // A job that left chapters blank says so, and why, until the next one
  // starts; one that left none goes without a word, as before.
  if (m_report.blankChapters() > 0) {
    m_shell.setStatusText(
        0, QString::fromStdString(text::printableField(download::status::book(job->bookName))));
    m_shell.setStatusText(1, QString::fromStdString(m_report.text()));
  }
}

void DownloadController::enddownWindow(const download::DownloadJob& job) {
  // The status line goes with its texts; the next start writes new ones.
  m_shell.setStatusText(0, QString());
  m_shell.setStatusText(1, QString());
  setButtons(false);
  Q_EMIT m_shell.events().chaptersChanged(job.bookId);
  Q_EMIT m_shell.events().downloadStateChanged(job.bookId, false);
}

void DownloadController::stopdown() {
  m_downtime->stop();
  if (auto job = m_downloader->stopdown()) enddownWindow(*job);
}

void DownloadController::setButtons(bool busy) {
  QStyle* style = QApplication::style();
  for (Command c : {Command::update, Command::updateAllBar}) {
    QAction* a = m_shell.command(c);
    const QString caption = busy                   ? QStringLiteral("停止更新")
                            : c == Command::update ? QStringLiteral("更新")
                                                   : QStringLiteral("更新全部");
    a->setIconText(caption);  // the toolbar caption; the menu entry keeps its text
    a->setIcon(style->standardIcon(busy ? QStyle::SP_BrowserStop : QStyle::SP_BrowserReload));
  }
}

void DownloadController::setRefetchCommands(bool busy) {
  for (Command c : kRefetchBlocked) m_shell.command(c)->setEnabled(!busy);
}

void DownloadController::startUpdateAll() {
  m_downindex = 0;
  m_downtime->start();
}

void DownloadController::downtimeTimer() {
  if (running() || refetching()) return;
  std::vector<download::UpdateAllEntry> order;
  std::vector<ShelfNode*> nodes;
  std::function<void(ShelfNode*)> walk = [&](ShelfNode* n) {
    order.push_back({static_cast<int>(n->level), n->item.id, n->item.downtype});
    nodes.push_back(n);
    for (auto& c : n->children) walk(c.get());
  };
  if (ShelfNode* root = m_bookshelf->model()->root()) walk(root);
  auto next = download::nextUpdateAllIndex(order, m_downindex);
  if (!next) {
    m_downtime->stop();
    return;
  }
  m_downindex = *next;
  ShelfNode* book = nodes[*next];
  m_bookshelf->revealBook(book);
  startdown(book, download::DownMode::Full);
}

bool DownloadController::refetchToc(std::function<void(const rules::RuleContext&, const std::string& page,
                                                       const rules::SiteRule& rule, library::LibraryDb& db)>
                                        apply) {
  const CurrentBook& book = m_shell.currentBook();
  if (!book.isOpen() || !book.node || !m_shell.db()) return false;
  // Everything the fetch and the merge need is copied now: the user may open
  // another book, change the options or delete this one meanwhile.
  const std::string url = book.node->item.muluurl.toStdString();
  // Site keys are in the rule pack's code page; addresses are stored in UTF-8.
  auto rule = m_shell.siteRules().forUrl(text::utf8ToGbk(url));
  if (!rule) return false;
  return m_refetch->start(book.id, url, *rule, copyOptions(),
                          [this, rule = *rule, apply = std::move(apply)](const TocRefetch::Page& page) {
                            library::LibraryDb* db = m_shell.db();
                            if (!db) return;
                            rules::RuleContext context;
                            context.settings = &m_shell.settings();
                            context.webpath = page.webpath;
                            apply(context, page.text, rule, *db);
                          });
}

void DownloadController::syncOrder() {
  if (!m_shell.currentBook().isOpen() || !m_shell.currentBook().node || !needIdle()) return;
  const library::Id bookId = m_shell.currentBook().id;
  refetchToc([this, bookId](const rules::RuleContext& context, const std::string& page,
                            const rules::SiteRule& rule, library::LibraryDb& db) {
    download::stozjpx(context, page, bookId, rule, db);
    Q_EMIT m_shell.events().chaptersChanged(bookId);
  });
}

void DownloadController::rereadNames() {
  const CurrentBook& book = m_shell.currentBook();
  if (!book.isOpen() || !book.node) return;
  const int row = m_chapters->mululv()->selectedRow();
  if (row < 0) {
    m_shell.tsxx(q(library::kNoChapterSelected));
    return;
  }
  if (!needIdle()) return;
  const library::Id bookId = book.id;
  const library::Chapter chapter = m_chapters->muluModel()->row(row).chapter;
  refetchToc([this, bookId, chapter](const rules::RuleContext& context, const std::string& page,
                                     const rules::SiteRule& rule, library::LibraryDb& db) {
    if (download::regetzjfjnm(context, page, bookId, chapter.zhangjieId, chapter.zhangjieUrl, rule, db))
      Q_EMIT m_shell.events().chaptersChanged(bookId);
  });
}

}  // namespace tml::gui
