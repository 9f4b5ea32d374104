#include "library/chapter_list_rules.h"

namespace tml::library {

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

std::vector<std::size_t> rowsAboveFirstSelected(const std::vector<bool>& selected) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (selected[i]) return rows;
    rows.push_back(i);
  }
  return {};  // nothing selected
}

}  // namespace tml::library
