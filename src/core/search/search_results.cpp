#include "search/search_results.h"

#include "search/add_book_form.h"

namespace tml::search {

std::optional<std::string> SearchResults::searchKey(SearchType type, std::string_view name,
                                                    std::string_view author) {
  const std::string_view key = type == SearchType::ByName ? name : author;
  if (trimBlank(key).empty()) return std::nullopt;
  return std::string(key);
}

void SearchResults::begin(SearchId id) {
  m_current = id;
  m_caption = kStop;
  m_rows.clear();
  m_left = "开始搜索...";
  m_right.clear();
}

void SearchResults::searchHit(SearchId id, const SearchHit& hit) {
  if (m_current != id) return;
  m_rows.push_back(hit);
}

void SearchResults::siteFinished(SearchId id, const std::string& siteName) {
  if (m_current != id) return;
  m_left = "当前已搜索完 " + siteName + " ……";
  m_right = "共有 " + std::to_string(m_rows.size()) + " 条记录";
}

void SearchResults::searchEnded(SearchId id) {
  if (m_current != id) return;
  m_left = "搜索结束！";
  m_caption = kSearch;
  m_current.reset();
}

std::optional<SearchResults::PickedBook> SearchResults::pick(std::size_t row) const {
  if (row >= m_rows.size()) return std::nullopt;
  const SearchHit& h = m_rows[row];
  return PickedBook{h.bookName, h.author, h.muluUrl};
}

}  // namespace tml::search
