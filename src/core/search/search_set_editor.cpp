/*
 * Keeps the editor's row list. refresh builds it from the parsed search rules and the stored
 * selection. The sort, tick, select and move methods rearrange it in place, and selectionText
 * writes the rows back as selection text in their current order, which save stores. The free
 * functions turn the selection part of a reply into that text with CR LF line ends.
 */
#include "search/search_set_editor.h"

#include <algorithm>

#include "rules/gbk_text.h"
#include "rules/rule_pack.h"
#include "rules/site_rule.h"
#include "search/search_rule.h"
#include "text/codec.h"

namespace tml::search {
namespace {

// Byte order with ASCII letters folded; a GBK character's bytes are compared
// as they are, so the trail byte of a character is never folded.
bool lessFolded(std::string_view a, std::string_view b) {
  // Only the byte at each character start is folded: stepping by gbkCharLength skips trail bytes,
  // even those in the A–Z range.
  auto fold = [](std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); i += rules::gbkCharLength(out, i)) {
      if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
    return out;
  };
  const std::string fa = fold(a);
  const std::string fb = fold(b);
  // Bytes compare unsigned, so GBK bytes of 0x80 and above sort after every ASCII byte; "Ab" and
  // "aC" fold to "ab" and "ac", so "Ab" comes first.
  return std::lexicographical_compare(fa.begin(), fa.end(), fb.begin(), fb.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

void SearchSetEditor::refresh(std::string_view searchBlock, std::string_view selection) {
  m_rows.clear();
  const std::vector<SearchRule> rules = parseSearchRules(searchBlock);
  // Indexed by rule position below; rules that pickRules leaves unflagged are appended after the
  // picked rows.
  std::vector<bool> claimed;
  for (const PickedRule& p : pickRules(rules, parseSelection(selection), false, &claimed)) {
    const SearchRule& r = rules[p.index];
    m_rows.push_back({r.wn, r[0], r[1], p.ticked, false});
  }
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // An empty selection text ticks every appended rule; otherwise they start unticked.
    if (!claimed[i]) m_rows.push_back({rules[i].wn, rules[i][0], rules[i][1], selection.empty(), false});
  }
}

void SearchSetEditor::refresh(const fs::AppPaths& paths) {
  refresh(rules::getsetstr(paths.rulePackFile(), rules::kSearchRulesBlock), readSearchSet(paths));
}

std::string SearchSetEditor::selectionText() const {
  std::vector<SelectionLine> lines;
  for (const Row& r : m_rows) lines.push_back({r.key, r.ticked ? "1" : "0"});
  return search::selectionText(lines);
}

std::error_code SearchSetEditor::save(const fs::AppPaths& paths) const {
  const std::error_code ec = writeSearchSet(paths, selectionText());
  // The flag is raised only after a successful write, so a failed save does not mark the list for
  // rebuilding.
  if (!ec) rules::searchlistdirty.store(true);
  return ec;
}

void SearchSetEditor::sortByEnabled() {
  std::stable_partition(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.ticked; });
}

void SearchSetEditor::setAllTicked(bool on) {
  for (Row& r : m_rows) r.ticked = on;
}

void SearchSetEditor::invertTicks() {
  for (Row& r : m_rows) r.ticked = !r.ticked;
}

void SearchSetEditor::setTicked(std::size_t row, bool on) {
  if (row < m_rows.size()) m_rows[row].ticked = on;
}

void SearchSetEditor::select(std::size_t row) {
  for (std::size_t i = 0; i < m_rows.size(); ++i) m_rows[i].selected = i == row;
}

std::optional<std::size_t> SearchSetEditor::find(std::string_view textUtf8) {
  if (textUtf8.empty()) return std::nullopt;
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    if (text::gbkToUtf8(m_rows[i].name).find(textUtf8) != std::string::npos ||
        text::gbkToUtf8(m_rows[i].address).find(textUtf8) != std::string::npos) {
      select(i);
      return i;
    }
  }
  return std::nullopt;
}

void SearchSetEditor::sortByColumn(int column) {
  // The direction is read before the toggle: the first click sorts descending, the next ascending,
  // whichever column each one hits.
  const bool descending = m_descendingNext;
  m_descendingNext = !m_descendingNext;
  auto text = [column](const Row& r) -> const std::string& { return column == 0 ? r.name : r.address; };
  // Descending swaps the arguments, and stable_sort keeps rows with equal text in their present
  // order.
  std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) {
    return descending ? lessFolded(text(b), text(a)) : lessFolded(text(a), text(b));
  });
}

void SearchSetEditor::moveRow(std::size_t from, std::size_t onto) {
  if (from == onto || from >= m_rows.size() || onto >= m_rows.size()) return;
  Row row = std::move(m_rows[from]);
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(from));
  // Erasing moved every later row down by one, so a downward move lands at onto - 1: from 1 onto 4
  // puts the row at index 3, just before the row that was at 4.
  const std::size_t at = onto > from ? onto - 1 : onto;
  m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
}

std::optional<std::string> searchsetFromReply(std::string_view reply) {
  if (reply.find("<ok>") == std::string_view::npos) return std::nullopt;
  static constexpr std::string_view kOpen = "<searchset>";
  static constexpr std::string_view kClose = "</searchset>";
  const auto open = reply.find(kOpen);
  const auto close = reply.find(kClose);
  // A missing tag, or a close tag that starts before the open tag ends, gives empty text rather
  // than nothing.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + kOpen.size())
    return "";
  return selectionFileText(reply.substr(open + kOpen.size(), close - open - kOpen.size()));
}

std::string selectionFileText(std::string_view body) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= body.size(); ++i) {
    if (i < body.size() && body[i] != '\r' && body[i] != '\n') continue;
    // A final break adds no empty line: "a\nb\n" gives "a\r\nb\r\n", and an empty body gives empty
    // text.
    if (i == body.size() && start == body.size()) break;
    out.append(body.substr(start, i - start));
    out += "\r\n";
    if (i + 1 < body.size() && body[i] == '\r' && body[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return out;
}

}  // namespace tml::search
