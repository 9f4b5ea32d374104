#include "reader/chapter_filters.h"

#include "library/library_db.h"

namespace tml::reader {

bool addFilter(library::LibraryDb& db, library::Id bookId, library::Id zhangjieId) {
  return db.hideChapter(bookId, zhangjieId);
}

bool cancelFilter(library::LibraryDb& db, library::Id bookId, library::Id zhangjieId) {
  return db.deleteChapter(bookId, zhangjieId);
}

library::DbResult<std::vector<library::Chapter>> filteredChapters(library::LibraryDb& db,
                                                                  library::Id bookId) {
  return db.filteredChapters(bookId);
}

}  // namespace tml::reader
