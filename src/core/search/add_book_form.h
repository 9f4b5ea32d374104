#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/printable.h"

namespace tml::search {

// The add-book dialog's decisions, kept apart from its widgets.

using text::trimBlank;

// The category entry to select: the first one, then the last entry whose
// name equals the wanted one exactly. -1 when the list is empty.
int presetCategoryIndex(const std::vector<std::string>& names, std::string_view wanted);

// The search newbook starts by itself: by name when a name but no address is
// given, else by author when an author but no address is given.
enum class AutoSearch { None, ByName, ByAuthor };
AutoSearch newbookAutoSearch(std::string_view name, std::string_view author, std::string_view muluurl);

}  // namespace tml::search
