#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "search/search_events.h"

namespace tml::search::test {

// A search rule record in UTF-8 (converted to GBK where the pack needs it):
// wn, then s0..s10.
struct RuleSpec {
  std::string wn;
  std::string s[11];
};
// The record line of a rule, GBK.
std::string record(const RuleSpec& r);
// A simple rule whose results page lists "<i>name|author|latest|url</i>"
// items: s2 by name, s3 by author.
RuleSpec listRule(const std::string& wn, const std::string& key, const std::string& nameUrl,
                  const std::string& authorUrl = {});
// A results page in that form, UTF-8 in, GBK out.
std::string listPage(const std::vector<std::vector<std::string>>& items);

// Records every notice; "hit|name|site|author|latest|url", "site|wn", "end".
class Recorder : public SearchEvents {
 public:
  void searchHit(SearchId id, const SearchHit& h) override;
  void siteFinished(SearchId id, const std::string& wn) override;
  void searchEnded(SearchId id) override;
  void workerStarted(SearchId id, std::size_t rule, long cycle) override;
  void workerReleased(SearchId id, std::size_t rule, long cycle) override;

  // Waits (at most a minute, as a guard against a hang) for the end notice.
  bool waitEnd();
  // Waits for a notice that equals text.
  bool waitFor(const std::string& text);
  std::vector<std::string> log() const;
  std::vector<std::string> hits() const;
  std::map<std::size_t, long> started() const;
  std::map<std::size_t, long> released() const;
  std::vector<SearchId> ids() const;

 private:
  void add(SearchId id, std::string entry);
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_log;
  std::vector<SearchId> m_ids;
  std::map<std::size_t, long> m_started;
  std::map<std::size_t, long> m_released;
};

// A gate a server handler waits on until the test opens it.
class Gate {
 public:
  void open();
  // Waits until opened (or a minute has passed).
  void wait();

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_open = false;
};

}  // namespace tml::search::test
