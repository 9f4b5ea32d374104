#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "search/search_events.h"
#include "search/search_rule.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::search {

// The pace of a search. The defaults are the program's; tests and benchmarks
// shorten the cycle.
struct SearchTiming {
  std::chrono::milliseconds cycle{100};
  // A slot is given to a new worker once its worker has lived more than this
  // many cycles.
  int maxAge = 50;
  // Read time-out of one results page (ssout seconds in the program).
  int fetchTimeoutMs = 10000;
};

// The read time-out of a results page from ssout (seconds, 10 when the value
// is not a number of 1 or more).
int searchTimeoutMs(const settings::SettingsTable& settings);
// sscount as a number of slots: 5 when the value is not a number, at least 1.
int searchSlots(const settings::SettingsTable& settings);

struct SearchRequest {
  SearchType type = SearchType::ByName;
  std::string key;  // UTF-8, as typed (not trimmed)
  bool exact = false;
  int slots = 5;
  std::vector<SearchRule> rules;  // the loaded rule list at the start
};

namespace detail {
struct SearchShared;
class TThreadSearchxx;
}  // namespace detail

// One book search: the controller thread that deals the rules out to the
// slots, and its workers. Started by the constructor; stop() (or the
// destructor) ends it at once. The destructor also cancels the fetches still
// under way and joins every thread.
class TThreadSearch {
 public:
  TThreadSearch(SearchId id, SearchRequest request, SearchTiming timing,
                const settings::SettingsTable* settings, SearchEvents& events);
  ~TThreadSearch();
  TThreadSearch(const TThreadSearch&) = delete;
  TThreadSearch& operator=(const TThreadSearch&) = delete;

  SearchId id() const { return m_id; }
  // The running state: from the start until the search ends or is stopped.
  bool running() const;
  // The exact-match switch, read each time a candidate is compared.
  void setExact(bool on);
  // Ends the search: the end notice is given (unless it has already ended)
  // and, once this returns, no notice follows. A stop after the end does
  // nothing.
  void stop();

 private:
  void Execute();

  const SearchId m_id;
  const SearchTiming m_timing;
  const int m_slots;
  std::shared_ptr<detail::SearchShared> m_shared;
  std::thread m_thread;
};

}  // namespace tml::search
