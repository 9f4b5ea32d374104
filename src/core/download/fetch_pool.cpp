#include "download/fetch_pool.h"

#include <algorithm>

#include "download/host_failures.h"
#include "settings/settings_table.h"
#include "settings/use_set_plan.h"

namespace tml::download {

DownloadPace downloadPace(const settings::SettingsTable* settings) {
  DownloadPace pace;
  if (!settings) return pace;
  if (auto n = settings->number(settings::downthreads)) pace.threads = *n;
  if (auto ms = settings->number(settings::downdelay)) pace.delayMs = *ms;
  return pace;
}

bool isThrottled(const net::FetchResult& r) {
  return r.status == net::FetchStatus::httpError && (r.httpStatus == 429 || r.httpStatus == 503);
}

bool isRetryable(const net::FetchResult& r) {
  return r.status == net::FetchStatus::timedOut || isThrottled(r);
}

std::chrono::milliseconds backoffFor(const net::FetchResult& r, const RetryTiming& timing) {
  std::chrono::milliseconds wait = timing.backoff;
  std::string_view text = r.retryAfter;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (isThrottled(r) && !text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    wait = std::chrono::seconds(std::stol(std::string(text)));
  }
  return std::min(wait, timing.longest);
}

HostPacer::HostPacer(DownloadPace pace, RetryTiming timing, Fetch fetch, const std::atomic<bool>* stop)
    : m_pace(pace), m_timing(timing), m_fetch(std::move(fetch)), m_stop(stop) {}

int HostPacer::allowed(std::string_view url) const {
  std::lock_guard lock(m_mutex);
  auto it = m_hosts.find(hostOf(url));
  return it == m_hosts.end() ? std::max(1, m_pace.threads) : it->second.allowed;
}

void HostPacer::slowDown(std::string_view url) {
  {
    std::lock_guard lock(m_mutex);
    m_hosts[hostOf(url)].allowed = 1;
  }
  m_cv.notify_all();
}

void HostPacer::acquire(const std::string& host) {
  std::unique_lock lock(m_mutex);
  auto [it, added] = m_hosts.try_emplace(host);
  Host& h = it->second;
  if (added) h.allowed = std::max(1, m_pace.threads);
  for (;;) {
    if (h.inFlight < h.allowed) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= h.nextStart) break;
      m_cv.wait_until(lock, h.nextStart);
    } else {
      m_cv.wait(lock);
    }
  }
  ++h.inFlight;
  h.nextStart = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_pace.delayMs);
}

void HostPacer::release(const std::string& host, bool throttled) {
  {
    std::lock_guard lock(m_mutex);
    Host& h = m_hosts[host];
    --h.inFlight;
    // One 429/503 may be bad luck; a second one means we are too many.
    if (throttled && ++h.throttled >= 2) h.allowed = 1;
  }
  m_cv.notify_all();
}

bool HostPacer::pause(std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    if (m_stop && m_stop->load()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(20), until - std::chrono::steady_clock::now()));
  }
  return !(m_stop && m_stop->load());
}

net::FetchResult HostPacer::fetch(const std::string& url) {
  const std::string host = hostOf(url);
  for (int attempt = 0;; ++attempt) {
    acquire(host);
    net::FetchResult r;
    try {
      r = m_fetch(url);
    } catch (...) {
      release(host, false);
      throw;
    }
    release(host, isThrottled(r));
    if (attempt > 0 || !isRetryable(r) || !pause(backoffFor(r, m_timing))) return r;
  }
}

namespace {

net::FetchResult droppedFetch() { return {net::FetchStatus::cancelled, 0, {}, {}, "dropped", {}}; }

}  // namespace

FetchPool::FetchPool(int threads, Work work, const std::atomic<bool>* stop)
    : m_work(std::move(work)), m_stop(stop) {
  for (int i = 0; i < std::max(1, threads); ++i) m_threads.emplace_back([this] { run(); });
}

FetchPool::~FetchPool() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_closing = true;
    dropped.swap(m_queue);
  }
  m_cv.notify_all();
  for (auto& t : m_threads) t.join();
  // Their futures are given up with the pool; nobody waits on them.
  for (Task& task : dropped) task.result.set_value(droppedFetch());
}

std::future<net::FetchResult> FetchPool::submit(std::string url) {
  std::future<net::FetchResult> future;
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back({std::move(url), {}});
    future = m_queue.back().result.get_future();
  }
  m_cv.notify_one();
  return future;
}

void FetchPool::run() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(m_mutex);
      m_cv.wait(lock, [this] { return m_closing || !m_queue.empty(); });
      if (m_closing) return;
      task = std::move(m_queue.front());
      m_queue.pop_front();
    }
    // A fetch still queued at a stop is not under way: it is not started.
    if (m_stop && m_stop->load()) {
      task.result.set_value(droppedFetch());
      continue;
    }
    try {
      task.result.set_value(m_work(task.url));
    } catch (...) {
      task.result.set_exception(std::current_exception());
    }
  }
}

}  // namespace tml::download
