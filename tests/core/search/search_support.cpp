/*
 * Supplies test helpers. Some build GBK rule records and list pages that match each other's
 * format. Recorder logs search notices under a mutex and wakes threads waiting for an entry. Gate
 * holds threads until it is opened.
 */
#include "search_support.h"

#include "text/codec.h"

namespace tml::search::test {

// Writes wn and then s0 through s10 in order, then converts the whole UTF-8 line to GBK at once.
std::string record(const RuleSpec& r) {
  std::string line = "<sw><wn>" + r.wn + "</wn>";
  for (int n = 0; n < 11; ++n) {
    const std::string num = std::to_string(n);
    line += "<s" + num + ">" + r.s[n] + "</s" + num + ">";
  }
  line += "</sw>";
  return text::utf8ToGbk(line);
}

RuleSpec listRule(const std::string& wn, const std::string& key, const std::string& nameUrl,
                  const std::string& authorUrl) {
  RuleSpec r;
  r.wn = wn;
  r.s[0] = "http://" + key + ".test/";
  r.s[1] = key;
  r.s[2] = nameUrl;
  r.s[3] = authorUrl;
  // Captures the four |-separated fields inside <i>…</i>, the row format listPage writes; s6 to s9
  // map them in order.
  r.s[5] = "<i>([^|<]*)\\|([^|<]*)\\|([^|<]*)\\|([^|<]*)</i>";
  r.s[6] = "$1";
  r.s[7] = "$2";
  r.s[8] = "$3";
  r.s[9] = "$4";
  return r;
}

// Each item must hold at least four strings; only the first four are written.
std::string listPage(const std::vector<std::vector<std::string>>& items) {
  std::string page = "<html><body>\r\n";
  for (const auto& it : items) page += "<i>" + it[0] + "|" + it[1] + "|" + it[2] + "|" + it[3] + "</i>\r\n";
  page += "</body></html>";
  return text::utf8ToGbk(page);
}

// Notifies after the lock is released; m_ids grows in step with m_log.
void Recorder::add(SearchId id, std::string entry) {
  {
    std::lock_guard lock(m_mutex);
    m_log.push_back(std::move(entry));
    m_ids.push_back(id);
  }
  m_cv.notify_all();
}

void Recorder::searchHit(SearchId id, const SearchHit& h) {
  add(id, "hit|" + h.bookName + "|" + h.siteName + "|" + h.author + "|" + h.latestChapter + "|" + h.muluUrl);
}
void Recorder::siteFinished(SearchId id, const std::string& wn) { add(id, "site|" + wn); }
void Recorder::searchEnded(SearchId id) { add(id, "end"); }
// Keeps only the latest cycle per rule index; these calls add no log entry and wake no waiter.
void Recorder::workerStarted(SearchId, std::size_t rule, long cycle) {
  std::lock_guard lock(m_mutex);
  m_started[rule] = cycle;
}
void Recorder::workerReleased(SearchId, std::size_t rule, long cycle) {
  std::lock_guard lock(m_mutex);
  m_released[rule] = cycle;
}

bool Recorder::waitEnd() { return waitFor("end"); }

// Waits up to one minute for an exact log entry and returns false on timeout.
bool Recorder::waitFor(const std::string& text) {
  std::unique_lock lock(m_mutex);
  return m_cv.wait_for(lock, std::chrono::minutes(1), [&] {
    for (const auto& e : m_log)
      if (e == text) return true;
    return false;
  });
}

std::vector<std::string> Recorder::log() const {
  std::lock_guard lock(m_mutex);
  return m_log;
}
// Filters a copy from log(), so no lock is held while scanning.
std::vector<std::string> Recorder::hits() const {
  std::vector<std::string> out;
  for (const auto& e : log())
    if (e.starts_with("hit|")) out.push_back(e);
  return out;
}
std::map<std::size_t, long> Recorder::started() const {
  std::lock_guard lock(m_mutex);
  return m_started;
}
std::map<std::size_t, long> Recorder::released() const {
  std::lock_guard lock(m_mutex);
  return m_released;
}
std::vector<SearchId> Recorder::ids() const {
  std::lock_guard lock(m_mutex);
  return m_ids;
}

void Gate::open() {
  {
    std::lock_guard lock(m_mutex);
    m_open = true;
  }
  m_cv.notify_all();
}

// Returns after one minute even if the gate was never opened, with no sign of which happened.
void Gate::wait() {
  std::unique_lock lock(m_mutex);
  m_cv.wait_for(lock, std::chrono::minutes(1), [&] { return m_open; });
}

}  // namespace tml::search::test
