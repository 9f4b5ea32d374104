#pragma once

#include <memory>
#include <string>

#include "fs/app_paths.h"
#include "search/search_rule.h"
#include "search/search_thread.h"

namespace tml::search {

// What the add-book dialog (and the command line) hold for searching: the
// loaded rule list and the search that runs, if any. Used from one thread.
// The destructor stops the running search and joins its threads.
class BookSearch {
 public:
  BookSearch(fs::AppPaths paths, const settings::SettingsTable* settings, SearchEvents& events);

  // loadss, then a new search over the loaded list with the given slots (the
  // program passes sscount). An earlier search is stopped first. Returns the
  // new search's id; its notices carry it.
  SearchId start(SearchType type, const std::string& keyUtf8, bool exact, int slots);
  // The id the next start will give, for a consumer that applies notices on
  // the search's own threads and must know the id before the first arrives.
  SearchId nextId() const { return m_nextId; }
  // Stops the running search; nothing when none runs.
  void stop();
  bool running() const { return m_search && m_search->running(); }
  void setExact(bool on);
  const SearchRuleList& ruleList() const { return m_list; }
  // For tests and benchmarks; without it the read time-out comes from ssout.
  void setTiming(SearchTiming timing) {
    m_timing = timing;
    m_timingSet = true;
  }

 private:
  SearchRuleList m_list;
  const settings::SettingsTable* m_settings;
  SearchEvents& m_events;
  SearchTiming m_timing;
  bool m_timingSet = false;
  SearchId m_nextId = 1;
  std::unique_ptr<TThreadSearch> m_search;
};

}  // namespace tml::search
