#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tml::search {

// The add-book dialog's decisions, kept apart from its widgets.

// Trims what the dialog's checks ignore: spaces and control characters at
// both ends (bytes up to 0x20), never a character of the text itself.
std::string_view trimBlank(std::string_view text);

// Confirm goes ahead only with a name, a category and a table-of-contents
// address that are each non-empty once trimmed; the author may stay empty.
bool canConfirmBook(std::string_view name, std::string_view category, std::string_view muluurl);

// The category entry to select: the first one, then the last entry whose
// name equals the wanted one exactly. -1 when the list is empty.
int presetCategoryIndex(const std::vector<std::string>& names, std::string_view wanted);

// The search newbook starts by itself: by name when a name but no address is
// given, else by author when an author but no address is given.
enum class AutoSearch { None, ByName, ByAuthor };
AutoSearch newbookAutoSearch(std::string_view name, std::string_view author, std::string_view muluurl);

}  // namespace tml::search
