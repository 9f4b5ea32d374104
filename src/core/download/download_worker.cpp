#include "download/download_worker.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "download/chapter_list.h"
#include "download/chapter_saver.h"
#include "download/chapter_text.h"
#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "rules/rule_context.h"
#include "rules/rule_expr.h"
#include "rules/site_rule.h"
#include "text/codec.h"
#include "text/readtxt.h"

namespace tml::download {

namespace status {
std::string chapter(const std::string& zhangjieName) { return "更新章节 " + zhangjieName + "..."; }
std::string book(const std::string& bookName) { return "更新小说 " + bookName; }
std::string hostGivenUp(const std::string& host) {
  return "站点 " + host + " 连续 " + std::to_string(HostFailures::kGiveUpAfter) +
         " 次没有响应，本次跳过该站点的其余章节";
}
}  // namespace status

struct ChapterToFetch {
  library::Id zhangjieId;
  std::string zhangjieName;
  std::string zhangjieUrl;
};

TThreadDown::TThreadDown(WorkerId id, DownloadJob job, WorkerEnv env, DownloadEvents& events,
                         const std::atomic<bool>& shutdown)
    : m_id(id), m_job(std::move(job)), m_env(std::move(env)), m_events(events), m_shutdown(shutdown) {
  m_thread = std::thread([this] { run(); });
}

TThreadDown::~TThreadDown() {
  if (m_thread.joinable()) m_thread.join();
}

void TThreadDown::stop() {
  std::lock_guard lock(m_reportMutex);
  m_state.store(DownState::Stopped);
}

bool TThreadDown::status(const std::string& text) {
  std::lock_guard lock(m_reportMutex);
  if (stopped()) return false;
  m_events.downloadStatus(m_id, text);
  return true;
}

void TThreadDown::finished() {
  std::lock_guard lock(m_reportMutex);
  if (stopped()) return;
  m_events.downloadFinished(m_id);
}

bool TThreadDown::holdLibrary(std::optional<LibraryWriteLock::Hold>& hold) {
  if (!m_env.writeLock) return true;
  bool told = false;
  for (;;) {
    hold = m_env.writeLock->tryHold();
    if (hold) return true;
    if (!told) {
      told = true;
      {
        std::lock_guard lock(m_reportMutex);
        if (stopped()) return false;
        m_events.libraryBusy(m_id);
      }
      if (m_env.whenBusy == WhenLibraryBusy::giveUp) return false;
      if (!status(status::kLibraryBusy)) return false;
    }
    // flock gives no notice when the lock goes, so look again every little
    // while; a stop ends the wait at once.
    for (int i = 0; i < 5; ++i) {
      if (stopped() || m_shutdown.load()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }
}

// opurl with base tracking, on a client that gives up at once when the owner
// shuts down (a stop alone lets the fetch finish).
std::string TThreadDown::fetchPage(rules::RuleContext& context, const std::string& url) {
  context.webpath = net::getup(url);
  auto client = net::creathttp(m_env.fetchLimits, context.settings);
  client->setCancelFlag(&m_shutdown);
  net::FetchResult r = client->get(url);
  // Only a host that gives no answer costs a time-out per chapter; an HTTP
  // error status is a quick answer from a host that is there.
  const bool noAnswer = r.status == net::FetchStatus::timedOut ||
                        r.status == net::FetchStatus::connectFailed ||
                        r.status == net::FetchStatus::networkError;
  if (r.status != net::FetchStatus::cancelled && m_hostFailures.record(url, !noAnswer)) {
    (void)status(status::hostGivenUp(hostOf(url)));
  }
  if (!r.ok()) return {};
  std::string text = std::move(r.body);
  std::erase(text, '\n');
  std::erase(text, '\r');
  return text;
}

void TThreadDown::run() {
  Execute();
  finished();
  m_done.store(true);
}

void TThreadDown::Execute() {
  if (stopped() || !m_env.siteRules) return;
  std::string currentKey = rules::geturlkey(m_job.muluUrl);
  std::optional<rules::SiteRule> rule = m_env.siteRules->getdsbykey(currentKey);
  if (!rule) return;

  // Declared before everything that writes, so that it is let go last.
  std::optional<LibraryWriteLock::Hold> hold;
  if (!holdLibrary(hold)) return;
  auto db = library::LibraryDb::open(m_env.paths.libraryFile());
  if (!db) return;
  rules::RuleContext context;
  context.settings = m_env.settings;

  if (m_job.mode == DownMode::Full) {
    if (!status(status::kToc)) return;
    std::string page = fetchPage(context, m_job.muluUrl);
    page = rules::guizstr(context, page, (*rule)[1]);
    (void)stozj(context, page, m_job.bookId, *rule, *db);
  }

  if (!status(status::kSelect)) return;
  if (m_job.mode == DownMode::Selected && m_job.selectedIds.empty()) return;
  auto selection = m_job.mode == DownMode::Selected ? db->chaptersAmong(m_job.bookId, m_job.selectedIds)
                                                    : db->blankChapters(m_job.bookId);
  if (!selection || selection->empty()) return;

  ChapterSaver saver(m_env.paths, m_job.bookId, [this](library::Id id, std::int64_t count) {
    std::lock_guard lock(m_reportMutex);
    if (!stopped()) m_events.chapterStored(m_id, id, count);
  });
  for (const library::Chapter& c : *selection) {
    // A host given up leaves its chapters blank without a fetch.
    if (m_hostFailures.givenUp(c.zhangjieUrl)) {
      if (stopped()) return;
      continue;
    }
    if (!status(status::chapter(c.zhangjieName))) return;
    const std::string key = rules::geturlkey(c.zhangjieUrl);
    if (key != currentKey) {
      currentKey = key;
      rule = m_env.siteRules->getdsbykey(key);
    }
    if (!rule) continue;
    fetchChapter(saver, context, *rule, {c.zhangjieId, c.zhangjieName, c.zhangjieUrl});
    if (m_shutdown.load()) return;
  }
}

void TThreadDown::fetchChapter(ChapterSaver& saver, rules::RuleContext& context, const rules::SiteRule& rule,
                               const ChapterToFetch& chapter) {
  const std::string page = fetchPage(context, chapter.zhangjieUrl);
  FolderImageStore images(m_env.paths, std::to_string(m_job.bookId), std::to_string(chapter.zhangjieId),
                          m_env.settings, m_env.fetchLimits);
  std::string text = chapterText(context, page, rule, &images);
  if (text.empty() || m_shutdown.load()) return;

  const std::int64_t count = text::zishutj(text);
  text += "\r\n";
  saver.save(chapter.zhangjieId, std::move(text), count);
}

}  // namespace tml::download
