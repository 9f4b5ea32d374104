#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "library/library_types.h"

namespace tml::library {
class LibraryDb;
}

namespace tml::download {

// One node of the bookshelf tree in tree order: the root (level 0), a
// category (1) or a book (2).
struct UpdateAllEntry {
  int level = 0;
  library::Id id = 0;  // typeid or bookid
  int downType = 0;    // books: 1 marks "不再更新"
};

// The bookshelf in tree order as the library holds it: the root, then each
// category by paix followed by its books by paix. Nothing when the library
// cannot be read.
std::optional<std::vector<UpdateAllEntry>> shelfOrder(library::LibraryDb& db);

// One tick of update all: the position of the first book node after
// downindex that takes part in updates (downtype 0), or nothing when the rest
// of the shelf has none (update all is finished).
std::optional<std::size_t> nextUpdateAllIndex(const std::vector<UpdateAllEntry>& nodes,
                                              std::size_t downindex);

}  // namespace tml::download
