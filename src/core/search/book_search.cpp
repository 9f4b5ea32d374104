#include "search/book_search.h"

#include "settings/settings_table.h"

namespace tml::search {

BookSearch::BookSearch(fs::AppPaths paths, const settings::SettingsTable* settings, SearchEvents& events)
    : m_list(std::move(paths)), m_settings(settings), m_events(events) {}

SearchId BookSearch::start(SearchType type, const std::string& keyUtf8, bool exact, int slots) {
  m_search.reset();
  m_list.loadss();
  SearchTiming timing = m_timing;
  // ssout is read at each start, as the options may have changed it.
  if (m_settings && !m_timingSet) timing.fetchTimeoutMs = searchTimeoutMs(*m_settings);
  const SearchId id = m_nextId++;
  m_search = std::make_unique<TThreadSearch>(id, SearchRequest{type, keyUtf8, exact, slots, m_list.rules()},
                                             timing, m_settings, m_events);
  return id;
}

void BookSearch::stop() {
  if (m_search) m_search->stop();
}

void BookSearch::setExact(bool on) {
  if (m_search) m_search->setExact(on);
}

}  // namespace tml::search
