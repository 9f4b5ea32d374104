#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::app {

// getzjlt (where): which row of a chapter list a navigation step lands on.
// rows is the number of rows, selected the selected row (if any), unread(i)
// tells whether row i shows the unread icon. Returns none for an empty list
// or an unknown word.
template <typename UnreadFn>
std::optional<int> getzjlt(int rows, std::optional<int> selected, std::string_view where, UnreadFn unread);

// The chapter menu's "选择" commands, on a vector of selection flags.
using Selection = std::vector<bool>;

Selection invertSelection(const Selection& sel);
// Adds every row whose read flag equals wantRead.
Selection addRowsByReadState(const Selection& sel, const std::vector<bool>& read, bool wantRead);
// Every row from the first to the first selected one, inclusive; unchanged
// without a selected row.
Selection selectAbove(const Selection& sel);
// Adds every row whose volume name equals the (first) selected row's.
Selection addSameVolume(const Selection& sel, const std::vector<std::string>& volumes);

// mulubiaoj mode 2: the rows above the first selected row (not included).
std::vector<int> rowsAboveFirstSelected(const Selection& sel);

// The orders of drawmulu and the column headers that ask before sorting.
enum ChapterOrder : int { ByPaix = 0, ByName = 1, ByTime = 2, ByUrl = 3 };

// The question a click on a chapter-list column header asks, with the order
// it sorts by; none for headers that do nothing.
struct HeaderSort {
  const char* question;
  ChapterOrder order;
};
std::optional<HeaderSort> headerSort(int column);

// --- implementation of the template ---

template <typename UnreadFn>
std::optional<int> getzjlt(int rows, std::optional<int> selected, std::string_view where, UnreadFn unread) {
  if (rows <= 0) return std::nullopt;
  if (where == "first") return 0;
  if (where == "end") return rows - 1;
  if (where == "noread") {
    for (int i = 0; i < rows; ++i)
      if (unread(i)) return i;
    return std::nullopt;
  }
  if (!selected || *selected < 0 || *selected >= rows) return 0;
  if (where == "next") return *selected + 1 < rows ? *selected + 1 : rows - 1;
  if (where == "last") return *selected > 0 ? *selected - 1 : 0;
  return std::nullopt;
}

}  // namespace tml::app
