#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "download/download_events.h"
#include "download/fetch_pool.h"
#include "download/host_failures.h"
#include "download/library_lock.h"
#include "download/soft_block.h"
#include "fs/app_paths.h"
#include "net/client_config.h"

namespace tml::rules {
class SiteRuleStore;
struct SiteRule;
struct RuleContext;
}  // namespace tml::rules
namespace tml::settings {
class SettingsTable;
}
namespace tml::library {
class LibraryDb;
}

namespace tml::download {

struct ChapterToFetch;
class ChapterSaver;

// What a worker does when another program downloads into the same library.
enum class WhenLibraryBusy { wait, giveUp };

// What every worker needs besides its job.
struct WorkerEnv {
  fs::AppPaths paths{""};
  // The site rules in memory; each lookup works on the snapshot of its time.
  const rules::SiteRuleStore* siteRules = nullptr;
  // Proxy entries for the worker's fetches; null: no proxy.
  const settings::SettingsTable* settings = nullptr;
  WhenLibraryBusy whenBusy = WhenLibraryBusy::wait;
  // Limits of every request the worker makes.
  net::FetchLimits fetchLimits{};
  // The program folder's download lock, shared by the workers of one owner;
  // the Downloader sets it. Null: no lock is taken.
  std::shared_ptr<LibraryWriteLock> writeLock{};
  // Chapter pages in flight at once and the pause between requests; nothing:
  // the downthreads and downdelay options, read when each job starts.
  std::optional<DownloadPace> pace{};
  RetryTiming retryTiming{};
};

// TThreadDown: updates one book on its own thread, which starts at
// construction. It opens its own connection to the library file. Before each
// step it checks downstate and ends quietly once it reads Stopped; a fetch
// already under way completes first. The destructor waits for the thread.
class TThreadDown {
 public:
  TThreadDown(WorkerId id, DownloadJob job, WorkerEnv env, DownloadEvents& events,
              const std::atomic<bool>& shutdown);
  ~TThreadDown();
  TThreadDown(const TThreadDown&) = delete;
  TThreadDown& operator=(const TThreadDown&) = delete;

  WorkerId id() const { return m_id; }
  const DownloadJob& job() const { return m_job; }
  DownState downstate() const { return m_state.load(); }
  // True once Execute has returned; the thread can then be joined at once.
  bool done() const { return m_done.load(); }

  // Sets downstate to Stopped. When this returns, the worker makes no further
  // event call.
  void stop();

 private:
  void run();
  void Execute();
  bool stopped() const { return m_state.load() == DownState::Stopped; }
  // Hands an event over unless the worker was stopped; false when it was.
  bool status(const std::string& text);
  void blank(library::Id zhangjieId, BlankReason reason, const std::string& detail);
  void finished();
  // Takes the download lock, waiting (stoppably) while another program holds
  // it; false when the worker is to end instead.
  bool holdLibrary(std::optional<LibraryWriteLock::Hold>& hold);
  // The one request for a page (table of contents or chapter).
  net::FetchResult requestPage(const std::string& url);
  // opurl's page from a fetch's outcome, counted against the address's host.
  std::optional<std::string> pageOf(const std::string& url, net::FetchResult r, std::string* failure);
  void fetchChapter(ChapterSaver& saver, HostPacer& pacer, rules::RuleContext& context,
                    const rules::SiteRule& rule, const ChapterToFetch& chapter, net::FetchResult fetched);

  const WorkerId m_id;
  const DownloadJob m_job;
  const WorkerEnv m_env;
  DownloadEvents& m_events;
  const std::atomic<bool>& m_shutdown;
  std::atomic<DownState> m_state{DownState::Running};
  // Set with downstate by stop(); rule work reads it to give up mid-operation.
  std::atomic<bool> m_stopFlag{false};
  std::atomic<bool> m_done{false};
  HostFailures m_hostFailures;
  // Block pages and the texts stored so far; used on the worker thread only.
  SoftBlockCheck m_softBlocks;
  std::mutex m_reportMutex;
  std::thread m_thread;
};

}  // namespace tml::download
