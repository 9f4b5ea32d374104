#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tml::library {

// getzjlt: which row of a chapter list (or the latest-updates list) a
// navigation word picks. `unread` has one flag per row; `selected` is the
// (first) selected row. "first", "end" and "noread" (the first unread row)
// ignore the selection; without a selection any other word gives the first
// row; "next" and "last" step from the selected row and stop at the ends;
// any other word gives none, as does an empty list.
std::optional<std::size_t> getzjlt(const std::vector<bool>& unread, std::optional<std::size_t> selected,
                                   std::string_view where);

// "此章以上章节标记为已读": the rows above the first selected row (that row
// itself excluded). Empty without a selection or when the first row is the
// first selected.
std::vector<std::size_t> rowsAboveFirstSelected(const std::vector<bool>& selected);

}  // namespace tml::library
