#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/fetch_result.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::download {

// How hard one download job may press a site.
struct DownloadPace {
  static constexpr int kMinThreads = 1;
  static constexpr int kMaxThreads = 8;
  static constexpr int kDefaultThreads = 3;
  // Chapter pages of one host in flight at once.
  int threads = kDefaultThreads;
  // Least time between the starts of two requests to one host, in ms.
  int delayMs = 0;
};

// downthreads (clamped to 1..8) and downdelay (0 or more) from the options;
// the defaults when settings is null or a value is not a number.
DownloadPace downloadPace(const settings::SettingsTable* settings);

// How long to wait before the one retry of a fetch. Tests shorten them.
struct RetryTiming {
  // After a time-out, or a 429/503 without a usable Retry-After.
  std::chrono::milliseconds backoff{1000};
  // A Retry-After longer than this is cut down to it.
  std::chrono::milliseconds longest{30000};
};

// Whether a fetch is worth one more try: the host did not answer in time, or
// it asked us to come back later (429 Too Many Requests, 503 Unavailable).
bool isThrottled(const net::FetchResult& r);
bool isRetryable(const net::FetchResult& r);

// The wait a failed fetch asks for: its Retry-After in whole seconds when it
// has one (a date or anything else counts as none), else timing.backoff;
// never more than timing.longest.
std::chrono::milliseconds backoffFor(const net::FetchResult& r, const RetryTiming& timing);

// The polite side of a job's page fetches, shared by its fetching threads:
// per host at most `threads` requests at once and delayMs between starts;
// a time-out, 429 or 503 is tried once more after a back-off; from the
// second 429/503 a host has had in the job on, it gets one request at a time.
class HostPacer {
 public:
  // The one request; called on the fetching threads.
  using Fetch = std::function<net::FetchResult(const std::string& url)>;

  // The back-off waits end early once *stop is set (null: never).
  HostPacer(DownloadPace pace, RetryTiming timing, Fetch fetch, const std::atomic<bool>* stop);

  // Fetches url politely; safe from any thread.
  net::FetchResult fetch(const std::string& url);
  // The requests at once that the host of url is allowed now.
  int allowed(std::string_view url) const;
  // The host of url throttled us in a way its status did not say (a "please
  // slow down" page served as 200): from now on one request at a time, as
  // after a second 429/503.
  void slowDown(std::string_view url);

 private:
  struct Host {
    int allowed = 1;
    int inFlight = 0;
    int throttled = 0;
    std::chrono::steady_clock::time_point nextStart{};
  };
  void acquire(const std::string& host);
  void release(const std::string& host, bool throttled);
  // Sleeps for the wait unless a stop comes first; false on a stop.
  bool pause(std::chrono::milliseconds wait);

  const DownloadPace m_pace;
  const RetryTiming m_timing;
  const Fetch m_fetch;
  const std::atomic<bool>* m_stop;
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::map<std::string, Host, std::less<>> m_hosts;
};

// A few threads that run queued fetches. Results come back as futures, so the
// caller takes them in its own order whatever order they finish in. A thread
// takes the next queued fetch as soon as it is done with one. Once *stop is
// set (null: never) no queued fetch is started any more; like the destructor,
// it drops what has not started and lets what has finish.
class FetchPool {
 public:
  using Work = std::function<net::FetchResult(const std::string& url)>;

  FetchPool(int threads, Work work, const std::atomic<bool>* stop = nullptr);
  ~FetchPool();
  FetchPool(const FetchPool&) = delete;
  FetchPool& operator=(const FetchPool&) = delete;

  std::future<net::FetchResult> submit(std::string url);

 private:
  struct Task {
    std::string url;
    std::promise<net::FetchResult> result;
  };
  void run();

  const Work m_work;
  const std::atomic<bool>* m_stop;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Task> m_queue;
  bool m_closing = false;
  std::vector<std::thread> m_threads;
};

}  // namespace tml::download
