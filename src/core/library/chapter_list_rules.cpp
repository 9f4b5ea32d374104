#include "library/chapter_list_rules.h"

#include <algorithm>

namespace tml::library {

namespace {

std::optional<std::size_t> firstSelected(const Selection& sel) {
  auto it = std::find(sel.begin(), sel.end(), true);
  if (it == sel.end()) return std::nullopt;
  return static_cast<std::size_t>(it - sel.begin());
}

}  // namespace

std::optional<std::size_t> getzjlt(const std::vector<bool>& unread, std::optional<std::size_t> selected,
                                   std::string_view where) {
  const std::size_t n = unread.size();
  if (n == 0) return std::nullopt;
  if (where == "first") return 0;
  if (where == "end") return n - 1;
  if (where == "noread") {
    for (std::size_t i = 0; i < n; ++i) {
      if (unread[i]) return i;
    }
    return std::nullopt;
  }
  if (!selected || *selected >= n) return 0;
  if (where == "next") return *selected + 1 < n ? *selected + 1 : n - 1;
  if (where == "last") return *selected > 0 ? *selected - 1 : 0;
  return std::nullopt;
}

Selection invertSelection(const Selection& sel) {
  Selection out(sel.size());
  for (std::size_t i = 0; i < sel.size(); ++i) out[i] = !sel[i];
  return out;
}

Selection addRowsByReadState(const Selection& sel, const std::vector<bool>& read, bool wantRead) {
  Selection out = sel;
  for (std::size_t i = 0; i < out.size() && i < read.size(); ++i)
    if (read[i] == wantRead) out[i] = true;
  return out;
}

Selection selectAbove(const Selection& sel) {
  auto first = firstSelected(sel);
  if (!first) return sel;
  Selection out(sel.size(), false);
  for (std::size_t i = 0; i <= *first; ++i) out[i] = true;
  return out;
}

Selection addSameVolume(const Selection& sel, const std::vector<std::string>& volumes) {
  auto first = firstSelected(sel);
  if (!first || *first >= volumes.size()) return sel;
  Selection out = sel;
  const std::string& volume = volumes[*first];
  for (std::size_t i = 0; i < out.size() && i < volumes.size(); ++i)
    if (volumes[i] == volume) out[i] = true;
  return out;
}

std::vector<std::size_t> rowsAboveFirstSelected(const Selection& sel) {
  std::vector<std::size_t> rows;
  auto first = firstSelected(sel);
  if (!first) return rows;
  for (std::size_t i = 0; i < *first; ++i) rows.push_back(i);
  return rows;
}

std::optional<HeaderSort> headerSort(int column) {
  switch (column) {
    case 0:
      return HeaderSort{"确认按章节名称排序？", ChapterOrder::Name};
    case 3:
      return HeaderSort{"确认按更新时间排序？", ChapterOrder::AddTime};
    case 4:
      return HeaderSort{"确认按章节地址排序？", ChapterOrder::Url};
    default:
      return std::nullopt;
  }
}

}  // namespace tml::library
