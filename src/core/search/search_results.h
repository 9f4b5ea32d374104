#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_events.h"

namespace tml::search {

// The add-book dialog's search half without widgets: the result rows, the two
// status fields and the search button's caption, changed by the notices of
// the search it started. Notices of any other search id are stale (queued
// before a new search began) and change nothing; so are notices of the
// current search once it has ended, which lets a window that stops a search
// apply the end at once and drop what the workers had queued before it.
class SearchResults {
 public:
  static constexpr std::string_view kSearch = "搜索";
  static constexpr std::string_view kStop = "停止";

  const std::vector<SearchHit>& rows() const { return m_rows; }
  const std::string& statusLeft() const { return m_left; }
  const std::string& statusRight() const { return m_right; }
  const std::string& caption() const { return m_caption; }
  bool searching() const { return m_caption == kStop; }

  // The key a click on the search button uses ("书名": the name, "作者": the
  // author, untrimmed), or nothing when that field is blank once trimmed.
  static std::optional<std::string> searchKey(SearchType type, std::string_view name,
                                              std::string_view author);

  // A search starts: caption "停止", rows cleared, "开始搜索..." and an empty
  // second field. Later notices must carry this id.
  void begin(SearchId id);
  void searchHit(SearchId id, const SearchHit& hit);
  // "当前已搜索完 " + wn + " ……" and "共有 n 条记录".
  void siteFinished(SearchId id, const std::string& siteName);
  // "搜索结束！" and caption "搜索"; later notices of this search are ignored.
  void searchEnded(SearchId id);
  // The search that notices are applied for; none before the first start
  // and once it has ended.
  std::optional<SearchId> current() const { return m_current; }

  // What a double-click on a row puts into the fields.
  struct PickedBook {
    std::string bookName;
    std::string author;
    std::string muluUrl;
  };
  std::optional<PickedBook> pick(std::size_t row) const;

 private:
  std::optional<SearchId> m_current;
  std::vector<SearchHit> m_rows;
  std::string m_left;
  std::string m_right;
  std::string m_caption{kSearch};
};

}  // namespace tml::search
