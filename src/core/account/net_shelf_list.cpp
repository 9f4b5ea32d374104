#include "account/net_shelf_list.h"

#include <algorithm>

#include "text/codec.h"

namespace tml::account {

namespace {

const std::string& columnText(const NetBook& b, NetShelfList::Column column) {
  switch (column) {
    case NetShelfList::authorName:
      return b.authorName;
    case NetShelfList::typeName:
      return b.typeName;
    case NetShelfList::muluUrl:
      return b.muluUrl;
    case NetShelfList::bookName:
      break;
  }
  return b.bookName;
}

std::string sortKey(const std::string& utf8) {
  std::string key = text::utf8ToGbk(utf8);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

bool matches(const NetBook& b, std::string_view text) {
  return b.bookName.find(text) != std::string::npos || b.authorName.find(text) != std::string::npos;
}

}  // namespace

void NetShelfList::select(std::optional<std::size_t> row) {
  m_selected = (row && *row < m_rows.size()) ? row : std::nullopt;
}

void NetShelfList::reset(std::vector<NetBook> books) {
  m_rows.clear();
  m_rows.reserve(books.size());
  for (auto& b : books) m_rows.push_back({std::move(b), false});
  m_selected.reset();
}

void NetShelfList::setTicked(std::size_t row, bool ticked) {
  if (row < m_rows.size()) m_rows[row].ticked = ticked;
}

void NetShelfList::tickAll(bool ticked) {
  for (auto& r : m_rows) r.ticked = ticked;
}

void NetShelfList::invertTicks() {
  for (auto& r : m_rows) r.ticked = !r.ticked;
}

void NetShelfList::removeTicked() {
  std::vector<Row> kept;
  std::optional<std::size_t> selected;
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    if (m_rows[i].ticked) continue;
    if (m_selected == i) selected = kept.size();
    kept.push_back(std::move(m_rows[i]));
  }
  m_rows = std::move(kept);
  m_selected = selected;
}

std::vector<NetBook> NetShelfList::books() const {
  std::vector<NetBook> out;
  for (const auto& r : m_rows) out.push_back(r.book);
  return out;
}

std::vector<NetBook> NetShelfList::tickedBooks() const {
  std::vector<NetBook> out;
  for (const auto& r : m_rows) {
    if (r.ticked) out.push_back(r.book);
  }
  return out;
}

bool NetShelfList::find(std::string_view text) {
  if (text.empty()) return true;
  const std::size_t start = m_selected ? *m_selected + 1 : 0;
  for (std::size_t i = start; i < m_rows.size(); ++i) {
    if (matches(m_rows[i].book, text)) return m_selected = i, true;
  }
  const std::size_t last = m_selected ? *m_selected : (m_rows.empty() ? 0 : m_rows.size() - 1);
  for (std::size_t i = 0; i < m_rows.size() && i <= last; ++i) {
    if (matches(m_rows[i].book, text)) return m_selected = i, true;
  }
  return false;
}

void NetShelfList::sortBy(Column column, SortToggle& toggle) {
  const bool descending = toggle.nextDescending;
  toggle.nextDescending = !toggle.nextDescending;
  std::vector<std::pair<std::string, std::size_t>> keys;
  for (std::size_t i = 0; i < m_rows.size(); ++i)
    keys.emplace_back(sortKey(columnText(m_rows[i].book, column)), i);
  std::stable_sort(keys.begin(), keys.end(), [descending](const auto& a, const auto& b) {
    return descending ? b.first < a.first : a.first < b.first;
  });
  std::vector<Row> sorted;
  std::optional<std::size_t> selected;
  for (const auto& [key, index] : keys) {
    if (m_selected == index) selected = sorted.size();
    sorted.push_back(std::move(m_rows[index]));
  }
  m_rows = std::move(sorted);
  m_selected = selected;
}

bool NetShelfList::move(std::size_t from, std::size_t onto) {
  if (from >= m_rows.size() || onto >= m_rows.size() || from == onto) return false;
  Row row = std::move(m_rows[from]);
  const bool wasSelected = m_selected == from;
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(from));
  // Track the other selected row through the erase and insert.
  std::optional<std::size_t> sel = wasSelected ? std::nullopt : m_selected;
  if (sel && *sel > from) --*sel;
  const std::size_t target = onto > from ? onto - 1 : onto;
  m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(target), std::move(row));
  if (sel && *sel >= target) ++*sel;
  m_selected = wasSelected ? std::optional<std::size_t>(target) : sel;
  return true;
}

}  // namespace tml::account
