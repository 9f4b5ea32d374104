#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_types.h"

namespace tml::library {

// getzjlt: which row of a chapter list (or the latest-updates list) a
// navigation word picks. `unread` has one flag per row; `selected` is the
// (first) selected row. "first", "end" and "noread" (the first unread row)
// ignore the selection; without a selection any other word gives the first
// row; "next" and "last" step from the selected row and stop at the ends;
// any other word gives none, as does an empty list.
std::optional<std::size_t> getzjlt(const std::vector<bool>& unread, std::optional<std::size_t> selected,
                                   std::string_view where);

// The chapter menu's "选择" commands, on one selection flag per row.
using Selection = std::vector<bool>;

Selection invertSelection(const Selection& sel);
// Adds every row whose read flag equals wantRead.
Selection addRowsByReadState(const Selection& sel, const std::vector<bool>& read, bool wantRead);
// Every row from the first down to the first selected one, inclusive;
// unchanged without a selected row.
Selection selectAbove(const Selection& sel);
// Adds every row whose volume name equals the (first) selected row's.
Selection addSameVolume(const Selection& sel, const std::vector<std::string>& volumes);

// "此章以上章节标记为已读": the rows above the first selected row (that row
// itself excluded). Empty without a selection or when the first row is the
// first selected.
std::vector<std::size_t> rowsAboveFirstSelected(const Selection& sel);

// The question a click on a chapter-list column header asks, with the order
// it sorts by; none for the headers that do nothing.
struct HeaderSort {
  const char* question;
  ChapterOrder order;
};
std::optional<HeaderSort> headerSort(int column);

}  // namespace tml::library
