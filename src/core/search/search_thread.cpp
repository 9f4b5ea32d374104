#include "search/search_thread.h"

#include <algorithm>
#include <charconv>

#include "net/http_client.h"
#include "net/page_fetch.h"
#include "rules/gbk_text.h"
#include "rules/rule_context.h"
#include "rules/rule_expr.h"
#include "search/add_book_form.h"
#include "settings/settings_table.h"
#include "text/codec.h"

namespace tml::search {
namespace {

int positiveNumber(const std::string& text, int fallback) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return fallback;
  return value;
}

}  // namespace

int searchTimeoutMs(const settings::SettingsTable& settings) {
  // Capped so that a wild value cannot overflow; the options dialog keeps it to 30.
  return std::min(positiveNumber(settings.text(settings::ssout), 10), 3600) * 1000;
}

int searchSlots(const settings::SettingsTable& settings) {
  return std::min(positiveNumber(settings.text(settings::sscount), 5), 64);
}

namespace detail {

// What every thread of one search shares. The report mutex orders the
// notices and makes the ending step atomic with respect to them: a notice is
// handed over only while the search runs, checked under the same lock that
// the ending step takes.
struct SearchShared {
  SearchId id = 0;
  SearchEvents* events = nullptr;
  SearchType type = SearchType::ByName;
  std::string keyUtf8;
  std::string keyGbk;
  std::string enkey;
  int fetchTimeoutMs = 10000;
  const settings::SettingsTable* settings = nullptr;
  std::vector<SearchRule> rules;

  std::atomic<bool> running{true};
  std::atomic<bool> exact{false};
  // Cancels the fetches still under way once the search has ended.
  std::atomic<bool> cancel{false};
  std::mutex reportMutex;

  // The controller's state: 1 running, 2 ended (from outside or by itself).
  std::mutex stateMutex;
  std::condition_variable stateCv;
  int state = 1;

  bool hit(const SearchHit& h) {
    std::lock_guard lock(reportMutex);
    if (!running.load()) return false;
    events->searchHit(id, h);
    return true;
  }
  void siteFinished(const std::string& wn) {
    std::lock_guard lock(reportMutex);
    if (running.load()) events->siteFinished(id, wn);
  }
  void diagnostic(bool started, std::size_t rule, long cycle) {
    std::lock_guard lock(reportMutex);
    if (!running.load()) return;
    if (started) {
      events->workerStarted(id, rule, cycle);
    } else {
      events->workerReleased(id, rule, cycle);
    }
  }
  // The ending step: state 2, workers asked to stop (their fetches are
  // cancelled), running false, the end notice. Only the first call acts.
  void end() {
    {
      std::lock_guard lock(stateMutex);
      state = 2;
    }
    stateCv.notify_all();
    std::lock_guard lock(reportMutex);
    if (!running.load()) return;
    cancel.store(true);
    running.store(false);
    events->searchEnded(id);
  }
  bool ended() {
    std::lock_guard lock(stateMutex);
    return state == 2;
  }
};

// The worker for one rule. It does not watch a stop request of its own: it
// runs to its end, which the fetch time-out bounds, and checks at each step
// whether the search still runs.
class TThreadSearchxx {
 public:
  TThreadSearchxx(std::shared_ptr<SearchShared> shared, std::size_t rule)
      : m_shared(std::move(shared)), m_rule(rule) {
    m_thread = std::thread([this] {
      try {
        Execute();
      } catch (...) {
        // Any failure inside a rule ends that rule quietly.
      }
      m_shared->siteFinished(text::gbkToUtf8(m_shared->rules[m_rule].wn));
      m_done.store(true);
    });
  }
  ~TThreadSearchxx() {
    if (m_thread.joinable()) m_thread.join();
  }
  TThreadSearchxx(const TThreadSearchxx&) = delete;
  TThreadSearchxx& operator=(const TThreadSearchxx&) = delete;

  std::size_t rule() const { return m_rule; }
  bool done() const { return m_done.load(); }

 private:
  void Execute();
  std::string fetch(const std::string& url) const;

  std::shared_ptr<SearchShared> m_shared;
  const std::size_t m_rule;
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

std::string TThreadSearchxx::fetch(const std::string& url) const {
  // The page fetcher's client, with the search's cancel flag so that a
  // stopped search does not keep a thread for the whole read time-out.
  auto client = net::creathttp(m_shared->fetchTimeoutMs, m_shared->settings);
  client->setCancelFlag(&m_shared->cancel);
  net::FetchResult r = client->get(url);
  if (!r.ok()) return {};
  std::string page = std::move(r.body);
  std::erase(page, '\n');
  std::erase(page, '\r');
  return page;
}

void TThreadSearchxx::Execute() {
  SearchShared& sh = *m_shared;
  const SearchRule& rule = sh.rules[m_rule];
  const bool byName = sh.type == SearchType::ByName;

  // "[enkey]" first: the encoded key holds no "[", so a key that happens to
  // contain "[enkey]" is not expanded a second time.
  std::string address = byName ? rule[2] : rule[3];
  rules::gbkReplaceAll(address, "[enkey]", sh.enkey);
  rules::gbkReplaceAll(address, "[key]", sh.keyGbk);

  rules::RuleContext context;
  context.settings = sh.settings;
  context.webpath = net::getup(address);
  // A stopped search ends its rule work and the fetches of operator 4 too,
  // not only the page fetch, so stopping never waits for a slow rule.
  context.stop = &sh.cancel;
  context.cancel = &sh.cancel;

  if (!sh.running.load()) return;
  std::string page = fetch(address);
  if (!sh.running.load()) return;
  page = rules::guizstr(context, page, rule[4]);

  auto matches = rules::matchAll(page, rule[5], &context);
  if (!matches) return;
  const std::string& compared = byName ? rule[6] : rule[7];
  for (const rules::RuleMatch& m : *matches) {
    if (!sh.running.load()) return;
    const std::string candidate = text::gbkToUtf8(trimBlank(rules::regsp(context, compared, m)));
    // Compared as characters (UTF-8), so a GBK trail byte followed by a lead
    // byte is never taken for part of the key.
    if (candidate.find(sh.keyUtf8) == std::string::npos) continue;
    if (sh.exact.load() && candidate != sh.keyUtf8) continue;
    auto field = [&](int n) { return text::gbkToUtf8(trimBlank(rules::regsp(context, rule[n], m))); };
    if (!sh.hit({field(6), text::gbkToUtf8(rule.wn), field(7), field(8), field(9)})) return;
  }
}

}  // namespace detail

TThreadSearch::TThreadSearch(SearchId id, SearchRequest request, SearchTiming timing,
                             const settings::SettingsTable* settings, SearchEvents& events)
    : m_id(id),
      m_timing(timing),
      m_slots(std::max(1, request.slots)),
      m_shared(std::make_shared<detail::SearchShared>()) {
  detail::SearchShared& sh = *m_shared;
  sh.id = id;
  sh.events = &events;
  sh.type = request.type;
  sh.keyUtf8 = std::move(request.key);
  sh.keyGbk = text::utf8ToGbk(sh.keyUtf8);
  sh.enkey = encodestr(sh.keyGbk);
  sh.fetchTimeoutMs = timing.fetchTimeoutMs;
  sh.settings = settings;
  sh.rules = std::move(request.rules);
  sh.exact.store(request.exact);
  m_thread = std::thread([this] { Execute(); });
}

TThreadSearch::~TThreadSearch() {
  stop();
  if (m_thread.joinable()) m_thread.join();
}

bool TThreadSearch::running() const { return m_shared->running.load(); }

void TThreadSearch::setExact(bool on) { m_shared->exact.store(on); }

void TThreadSearch::stop() { m_shared->end(); }

void TThreadSearch::Execute() {
  detail::SearchShared& sh = *m_shared;
  struct Slot {
    std::unique_ptr<detail::TThreadSearchxx> worker;
    int age = 0;
  };
  std::vector<Slot> slots(static_cast<std::size_t>(m_slots));
  std::size_t next = 0;
  for (long cycle = 0;; ++cycle) {
    if (sh.ended()) return;  // stopped from outside; the slots' workers are joined on the way out
    for (Slot& slot : slots) {
      if (slot.worker && ++slot.age > m_timing.maxAge) {
        const std::size_t rule = slot.worker->rule();
        slot.worker.reset();  // waits for the worker to end
        sh.diagnostic(false, rule, cycle);
      }
      if (!slot.worker && next < sh.rules.size()) {
        sh.diagnostic(true, next, cycle);
        slot.worker = std::make_unique<detail::TThreadSearchxx>(m_shared, next);
        slot.age = 0;
        ++next;
      }
    }
    if (next == sh.rules.size() && std::all_of(slots.begin(), slots.end(),
                                               [](const Slot& s) { return !s.worker || s.worker->done(); })) {
      sh.end();
      return;
    }
    std::unique_lock lock(sh.stateMutex);
    sh.stateCv.wait_for(lock, m_timing.cycle, [&] { return sh.state == 2; });
  }
}

}  // namespace tml::search
