#include "search/add_book_form.h"

namespace tml::search {

int presetCategoryIndex(const std::vector<std::string>& names, std::string_view wanted) {
  if (names.empty()) return -1;
  int index = 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == wanted) index = static_cast<int>(i);
  return index;
}

AutoSearch newbookAutoSearch(std::string_view name, std::string_view author, std::string_view muluurl) {
  if (!muluurl.empty()) return AutoSearch::None;
  if (!name.empty()) return AutoSearch::ByName;
  if (!author.empty()) return AutoSearch::ByAuthor;
  return AutoSearch::None;
}

}  // namespace tml::search
