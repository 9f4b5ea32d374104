#pragma once

#include <cstdint>
#include <string>

namespace tml::search {

// Every search a program starts gets a new number, so that notices still
// queued from an earlier search can be told apart from the current one's.
using SearchId = std::uint64_t;

enum class SearchType { ByName, ByAuthor };

// One accepted result, the five columns of the result list (UTF-8).
struct SearchHit {
  std::string bookName;
  std::string siteName;
  std::string author;
  std::string latestChapter;
  std::string muluUrl;
};

// How a search reports, from its worker and controller threads, in the order
// the notices are produced (calls never overlap). An adapter that drives a
// window posts them to its own thread. Once the search has ended or stop()
// has returned there is no further call. An implementation must not call back
// into the search that reports to it.
class SearchEvents {
 public:
  virtual ~SearchEvents() = default;
  virtual void searchHit(SearchId id, const SearchHit& hit) = 0;
  // A website's rule has run to its end; siteName is its wn (UTF-8).
  virtual void siteFinished(SearchId id, const std::string& siteName) = 0;
  // The search has ended by itself or was stopped: the last notice.
  virtual void searchEnded(SearchId id) = 0;
  // Diagnostics for tests and benchmarks: the controller cycle in which the
  // worker for rule number `rule` (0-based, list order) was started, and the
  // cycle in which its slot was released.
  virtual void workerStarted(SearchId /*id*/, std::size_t /*rule*/, long /*cycle*/) {}
  virtual void workerReleased(SearchId /*id*/, std::size_t /*rule*/, long /*cycle*/) {}
};

}  // namespace tml::search
