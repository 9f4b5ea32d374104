#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <optional>

#include "download/download_events.h"
#include "download/download_worker.h"

namespace tml::download {

// The owner of the download workers, used from one thread (the window's, or
// the command line's main thread). At most one worker runs; a stopped one may
// still be finishing a request and is kept until its thread is done. The
// workers of one owner share the program folder's download lock, so a new
// worker does not wait for a stopped one. The destructor stops every worker,
// cancels their requests and joins them.
class Downloader {
 public:
  Downloader(WorkerEnv env, DownloadEvents& events);
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // A worker runs (the download status bar is shown exactly then).
  bool running() const { return m_current != nullptr; }
  // The job of the running worker.
  const DownloadJob* currentJob() const;
  // True for the running worker's id: events of any other id are stale.
  bool isCurrent(WorkerId id) const;

  // Starts a worker for the job. Refused (nothing) while one runs.
  std::optional<WorkerId> start(DownloadJob job);

  // enddown for a worker that reported downloadFinished: when it is still the
  // running one, sets its downstate to Stopped and returns its job, for the
  // window to redraw; else nothing (it was stopped before, and the window was
  // reset then).
  std::optional<DownloadJob> enddown(WorkerId id);

  // stopdown: stops the running worker (if any) and returns its job.
  std::optional<DownloadJob> stopdown();

 private:
  void reap();

  WorkerEnv m_env;
  DownloadEvents& m_events;
  std::atomic<bool> m_shutdown{false};
  WorkerId m_nextId = 1;
  std::unique_ptr<TThreadDown> m_current;
  std::list<std::unique_ptr<TThreadDown>> m_stopped;
};

}  // namespace tml::download
