#include "download/download_worker.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <future>
#include <map>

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

struct ChapterToFetch {
  library::Id zhangjieId;
  std::string zhangjieName;
  std::string zhangjieUrl;
};

TThreadDown::TThreadDown(WorkerId id, DownloadJob job, WorkerEnv env, DownloadEvents& events,
                         const std::atomic<bool>& shutdown)
    : m_id(id),
      m_job(std::move(job)),
      m_env(std::move(env)),
      m_events(events),
      m_shutdown(shutdown),
      m_softBlocks(blockwordsOf(m_env.settings)) {
  m_thread = std::thread([this] { run(); });
}

TThreadDown::~TThreadDown() {
  if (m_thread.joinable()) m_thread.join();
}

void TThreadDown::stop() {
  std::lock_guard lock(m_reportMutex);
  m_state.store(DownState::Stopped);
  m_stopFlag.store(true);
}

bool TThreadDown::status(const std::string& text) {
  std::lock_guard lock(m_reportMutex);
  if (stopped()) return false;
  m_events.downloadStatus(m_id, text);
  return true;
}

void TThreadDown::blank(library::Id zhangjieId, BlankReason reason, const std::string& detail) {
  std::lock_guard lock(m_reportMutex);
  if (stopped()) return;
  m_events.chapterBlank(m_id, zhangjieId, reason, detail);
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

// Every page the worker fetches goes through here: the one page fetcher,
// ended at once when the owner shuts down (a stop alone lets the fetch
// finish).
net::FetchResult TThreadDown::requestPage(const std::string& url) {
  net::FetchOptions options;
  options.limits = m_env.fetchLimits;
  options.settings = m_env.settings;
  options.cancel = &m_shutdown;
  return net::fetchPage(url, options);
}

// The page as the rules read it; nothing when the fetch failed, with the
// address and the outcome in *failure.
std::optional<std::string> TThreadDown::pageOf(const std::string& url, net::FetchResult r,
                                               std::string* failure) {
  // Only a host that gives no answer costs a time-out per chapter; an HTTP
  // error status is a quick answer from a host that is there.
  const bool noAnswer = r.status == net::FetchStatus::timedOut ||
                        r.status == net::FetchStatus::connectFailed ||
                        r.status == net::FetchStatus::networkError;
  if (r.status != net::FetchStatus::cancelled && m_hostFailures.record(url, !noAnswer)) {
    (void)status(status::hostGivenUp(hostOf(url)));
  }
  if (!r.ok()) {
    *failure = url + ": " + std::string(net::statusName(r.status));
    if (!r.detail.empty()) *failure += " (" + r.detail + ")";
    return std::nullopt;
  }
  return std::move(r.body);
}

void TThreadDown::run() {
  // Chapters catch their own failures; this keeps anything else (a library
  // statement out of memory) from ending the program, and the window still
  // hears that the worker ended.
  try {
    Execute();
  } catch (const std::exception&) {
  }
  finished();
  m_done.store(true);
}

void TThreadDown::Execute() {
  if (stopped() || !m_env.siteRules) return;
  // Site keys are in the rule pack's code page; addresses are stored in UTF-8.
  std::string currentKey = rules::geturlkey(text::utf8ToGbk(m_job.muluUrl));
  std::optional<rules::SiteRule> rule = m_env.siteRules->getdsbykey(currentKey);
  if (!rule) return blank(0, BlankReason::NoRule, m_job.muluUrl);

  // Declared before everything that writes, so that it is let go last.
  std::optional<LibraryWriteLock::Hold> hold;
  if (!holdLibrary(hold)) return;
  std::string error;
  auto db = library::LibraryDb::open(m_env.paths.libraryFile(), &error);
  if (!db) return blank(0, BlankReason::LibraryUnavailable, error);
  rules::RuleContext context;
  context.settings = m_env.settings;
  context.stop = &m_stopFlag;
  context.cancel = &m_shutdown;
  context.fetchLimits = m_env.fetchLimits;
  const DownloadPace pace = m_env.pace ? *m_env.pace : downloadPace(m_env.settings);
  HostPacer pacer(
      pace, m_env.retryTiming, [this](const std::string& url) { return requestPage(url); }, &m_stopFlag);

  if (m_job.mode == DownMode::Full) {
    if (!status(status::kToc)) return;
    std::string failure;
    context.webpath = net::getup(m_job.muluUrl);
    std::optional<std::string> page = pageOf(m_job.muluUrl, pacer.fetch(m_job.muluUrl), &failure);
    if (!page) {
      if (m_shutdown.load()) return;
      blank(0, BlankReason::FetchFailed, failure);
      page.emplace();
    }
    context.outcome = rules::RuleOutcome::Complete;
    const std::string list = rules::guizstr(context, *page, (*rule)[1]);
    // A list rule that gave up leaves more of the page than the list, whose
    // links would become chapters.
    if (stopped()) return;
    if (context.outcome == rules::RuleOutcome::Complete) {
      const std::optional<MergeCounts> merged = stozj(context, list, m_job.bookId, *rule, *db);
      if (!merged) {
        blank(0, BlankReason::StoreFailed, "chapter list not merged: " + db->lastError());
      } else if (merged->failed > 0) {
        blank(0, BlankReason::StoreFailed,
              std::to_string(merged->failed) + " chapters not added to the list: " + db->lastError());
      }
    } else if (context.outcome == rules::RuleOutcome::LimitHit) {
      blank(0, BlankReason::RuleLimit, m_job.muluUrl);
    }
  }

  if (!status(status::kSelect)) return;
  if (m_job.mode == DownMode::Selected && m_job.selectedIds.empty()) return;
  auto selection = m_job.mode == DownMode::Selected ? db->chaptersAmong(m_job.bookId, m_job.selectedIds)
                                                    : db->blankChapters(m_job.bookId);
  if (!selection) return blank(0, BlankReason::LibraryUnavailable, db->lastError());
  if (selection->empty()) return;

  ChapterSaver saver(
      m_env.paths, m_job.bookId,
      [this](library::Id id, std::int64_t count) {
        std::lock_guard lock(m_reportMutex);
        if (!stopped()) m_events.chapterStored(m_id, id, count);
      },
      [this](library::Id id, const std::string& why) { blank(id, BlankReason::StoreFailed, why); });
  // Up to pace.threads chapter pages are fetched at once, on threads of
  // their own, and taken back here in paix order: statuses, rule work and
  // storing stay as they are with one page at a time. A fetching thread goes
  // on to the next queued page as soon as its page has arrived, while this
  // thread is still busy with earlier chapters; up to twice as many pages as
  // fetch at once may wait here, which bounds the memory. With one thread
  // there is no look-ahead: a page is fetched here, exactly when it is its
  // chapter's turn, after its status. Declared after the saver: the fetches
  // under way end before the last chapters are stored.
  const bool oneAtATime = pace.threads <= 1;
  const std::size_t ahead = oneAtATime ? 1 : 2 * static_cast<std::size_t>(pace.threads);
  std::optional<FetchPool> pool;
  if (!oneAtATime)
    pool.emplace(
        pace.threads, [&pacer](const std::string& url) { return pacer.fetch(url); }, &m_stopFlag);
  struct Pending {
    const library::Chapter* chapter;
    std::shared_ptr<const rules::SiteRule> rule;  // null: no rule for the chapter's site
    bool givenUp = false;                         // the host was given up before the fetch
    std::future<net::FetchResult> page;           // none: fetched here, when it is its turn
  };
  std::deque<Pending> window;
  std::size_t waiting = 0;  // pages asked for and not yet dealt with
  std::size_t next = 0;
  std::map<std::string, std::shared_ptr<const rules::SiteRule>> rulesByKey;
  rulesByKey[currentKey] = std::make_shared<const rules::SiteRule>(*rule);
  auto ruleFor = [&](const std::string& url) {
    const std::string key = rules::geturlkey(text::utf8ToGbk(url));
    auto it = rulesByKey.find(key);
    if (it == rulesByKey.end()) {
      std::optional<rules::SiteRule> found = m_env.siteRules->getdsbykey(key);
      it = rulesByKey
               .emplace(key, found ? std::make_shared<const rules::SiteRule>(std::move(*found)) : nullptr)
               .first;
    }
    return it->second;
  };
  auto fill = [&] {
    while (next < selection->size() && waiting < ahead) {
      const library::Chapter& c = (*selection)[next++];
      Pending p{&c, nullptr, false, {}};
      // A host given up leaves its chapters blank without a fetch.
      if (m_hostFailures.givenUp(c.zhangjieUrl)) {
        p.givenUp = true;
      } else if ((p.rule = ruleFor(c.zhangjieUrl))) {
        // One at a time, the page is fetched when it is taken: a deferred
        // std::async would do the same, but its completion costs a system
        // call per chapter.
        if (pool) p.page = pool->submit(c.zhangjieUrl);
        ++waiting;
      }
      window.push_back(std::move(p));
    }
  };

  for (;;) {
    fill();
    if (window.empty()) break;
    Pending p = std::move(window.front());
    window.pop_front();
    const library::Chapter& c = *p.chapter;
    if (p.givenUp) {
      if (stopped()) return;
      blank(c.zhangjieId, BlankReason::HostGivenUp, hostOf(c.zhangjieUrl));
      continue;
    }
    if (!status(status::chapter(c.zhangjieName))) return;
    if (!p.rule) {
      blank(c.zhangjieId, BlankReason::NoRule, c.zhangjieUrl);
      continue;
    }
    net::FetchResult fetched;
    try {
      fetched = p.page.valid() ? p.page.get() : pacer.fetch(c.zhangjieUrl);
    } catch (const std::exception& e) {
      fetched.detail = e.what();
    }
    // A page that arrives after a stop is not stored.
    if (stopped()) return;
    --waiting;
    fetchChapter(saver, pacer, context, *p.rule, {c.zhangjieId, c.zhangjieName, c.zhangjieUrl},
                 std::move(fetched));
    if (m_shutdown.load()) return;
  }
}

void TThreadDown::fetchChapter(ChapterSaver& saver, HostPacer& pacer, rules::RuleContext& context,
                               const rules::SiteRule& rule, const ChapterToFetch& chapter,
                               net::FetchResult fetched) {
  // A chapter whose rule work fails stays blank and the worker goes on.
  try {
    std::string failure;
    context.webpath = net::getup(chapter.zhangjieUrl);
    const std::optional<std::string> page = pageOf(chapter.zhangjieUrl, std::move(fetched), &failure);
    if (m_shutdown.load()) return;
    if (!page) return blank(chapter.zhangjieId, BlankReason::FetchFailed, failure);
    FolderImageStore images(m_env.paths, std::to_string(m_job.bookId), std::to_string(chapter.zhangjieId),
                            m_env.settings, m_env.fetchLimits);
    context.outcome = rules::RuleOutcome::Complete;
    std::string text = chapterText(context, *page, rule, &images);
    if (context.outcome == rules::RuleOutcome::LimitHit) {
      status(status::notStored(chapter.zhangjieName, status::kRuleLimit));
      return blank(chapter.zhangjieId, BlankReason::RuleLimit, chapter.zhangjieUrl);
    }
    if (context.outcome != rules::RuleOutcome::Complete || m_shutdown.load()) return;
    if (text.empty()) return blank(chapter.zhangjieId, BlankReason::EmptyAfterRules, chapter.zhangjieUrl);

    const std::int64_t count = text::zishutj(text);
    // A site that throttles may answer with a "please slow down" page; stored,
    // it would stand for the chapter for good. It stays blank instead, and
    // the host is asked one page at a time, as after a 429.
    if (std::optional<std::string> why = m_softBlocks.check(chapter.zhangjieUrl, text, count)) {
      pacer.slowDown(chapter.zhangjieUrl);
      status(status::softBlocked(chapter.zhangjieName));
      return blank(chapter.zhangjieId, BlankReason::SoftBlock, *why);
    }
    m_softBlocks.remember(chapter.zhangjieUrl, text);
    text += "\r\n";
    saver.save(chapter.zhangjieId, std::move(text), count);
  } catch (const std::exception& e) {
    status(status::notStored(chapter.zhangjieName, status::kWorkFailed));
    blank(chapter.zhangjieId, BlankReason::WorkFailed, e.what());
  }
}

}  // namespace tml::download
