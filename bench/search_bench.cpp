// A book search over 30 sites with 5 slots, 5 of the sites answering just
// before the read time-out, at a tenth of the program's pace (10 ms cycles,
// 1 s time-out, so a slot is held 0.51 s instead of 5.1 s). Reports the wall
// time against the lower bound the slot rule allows (six waves of five, a new
// wave at most every 51 cycles) and the share of slot time spent holding a
// worker that had already finished.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "search/search_thread.h"
#include "text/codec.h"

using namespace tml::search;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSites = 30;
constexpr int kSlots = 5;
constexpr int kSlowEvery = 6;  // sites 0, 6, 12, 18, 24 are slow
constexpr auto kCycle = std::chrono::milliseconds(10);
constexpr int kTimeoutMs = 1000;
constexpr auto kSlowDelay = std::chrono::milliseconds(900);

class Timeline : public SearchEvents {
 public:
  void searchHit(SearchId, const SearchHit&) override {}
  void siteFinished(SearchId, const std::string& wn) override {
    std::lock_guard lock(m_mutex);
    m_finished[std::stoi(wn)] = Clock::now();
  }
  void searchEnded(SearchId) override {
    std::lock_guard lock(m_mutex);
    m_end = Clock::now();
    m_ended = true;
    m_cv.notify_all();
  }
  void workerReleased(SearchId, std::size_t rule, long) override {
    std::lock_guard lock(m_mutex);
    m_released[static_cast<int>(rule)] = Clock::now();
  }
  void wait() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_ended; });
  }
  // Slot time spent holding a finished worker: until its release, or until
  // the end for the workers the search did not release by age.
  double heldAfterFinish() const {
    double held = 0;
    for (const auto& [rule, done] : m_finished) {
      auto it = m_released.find(rule);
      const Clock::time_point freed = it != m_released.end() ? it->second : m_end;
      if (freed > done) held += std::chrono::duration<double>(freed - done).count();
    }
    return held;
  }
  Clock::time_point end() const { return m_end; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_ended = false;
  std::map<int, Clock::time_point> m_finished;
  std::map<int, Clock::time_point> m_released;
  Clock::time_point m_end;
};

void BM_SearchThirtySitesFiveSlots(benchmark::State& state) {
  httplib::Server server;
  server.Get(R"(/s/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    if (n % kSlowEvery == 0) std::this_thread::sleep_for(kSlowDelay);
    res.set_content("<i>书" + std::to_string(n) + "|作者|章|u</i>", "text/html");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serverThread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::vector<SearchRule> rules;
  for (int i = 0; i < kSites; ++i) {
    SearchRule r;
    r.wn = std::to_string(i);
    r.s[1] = "k" + std::to_string(i);
    r.s[2] = "http://127.0.0.1:" + std::to_string(port) + "/s/" + std::to_string(i) + "?q=[enkey]";
    r.s[5] = "<i>([^|]*)\\|([^|]*)\\|([^|]*)\\|([^<]*)</i>";
    r.s[6] = "$1";
    r.s[7] = "$2";
    r.s[8] = "$3";
    r.s[9] = "$4";
    rules.push_back(r);
  }
  SearchTiming timing;
  timing.cycle = kCycle;
  timing.fetchTimeoutMs = kTimeoutMs;
  const int waves = (kSites + kSlots - 1) / kSlots;
  const double lowerBound = std::chrono::duration<double>(kCycle * (timing.maxAge + 1) * (waves - 1)).count();

  double wall = 0, held = 0;
  for (auto _ : state) {
    Timeline timeline;
    const auto start = Clock::now();
    {
      TThreadSearch search(1, SearchRequest{SearchType::ByName, "书", false, kSlots, rules}, timing, nullptr,
                           timeline);
      timeline.wait();
    }
    const double w = std::chrono::duration<double>(timeline.end() - start).count();
    wall += w;
    held += timeline.heldAfterFinish() / (kSlots * w);
    state.SetIterationTime(w);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["wall_s"] = wall / n;
  state.counters["lower_bound_s"] = lowerBound;
  state.counters["wall_over_bound"] = wall / n / lowerBound;
  state.counters["held_after_finish_share"] = held / n;
  server.stop();
  serverThread.join();
}

}  // namespace

BENCHMARK(BM_SearchThirtySitesFiveSlots)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
