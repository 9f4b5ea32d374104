#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::reader {

// The moves of zjviewt.
enum class Where { Next, Last, NoRead, First, End };

// "next", "last", "noread", "first", "end"; anything else is no move.
std::optional<Where> parseWhere(std::string_view where);

// The row zjviewt moves to in a list of rowCount rows, given the first
// selected row (if any) and which rows show the unread mark: the chapter
// list's getzjlt for that word. Nothing when there is no row to move to.
// "next" on the last row and "last" on the first stay where they are, so the
// chapter is shown again. Words other than the five are no move at all;
// parseWhere turns them away before this is asked.
std::optional<int> zjviewtTarget(Where where, int rowCount, std::optional<int> selected,
                                 const std::vector<bool>& unread);

// What a loaded reading page asks for, by the viewtype of its address.
enum class ViewType { None, Zjview, Next, Last };
ViewType viewTypeOf(std::string_view address);

// The address the chapter view loads: the template with viewtype zjview.
std::string zjviewQuery();

// Width of the "当前阅读" tab: 7 pixels per byte of the book name in the local
// code page, plus 24.
int readingTabWidth(std::string_view bookNameUtf8);

}  // namespace tml::reader
