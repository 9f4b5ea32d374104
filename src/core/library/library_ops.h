#pragma once

#include <functional>
#include <string>
#include <vector>

#include "library/db_result.h"
#include "library/library_types.h"

namespace tml::fs {
class AppPaths;
}

namespace tml::library {

class FolderRemover;
class LibraryDb;

// zjrschange: sets a chapter's read state (0 or 1). Returns whether it
// changed, so the caller adjusts the book's unread count only then; a
// missing chapter counts as unread.
DbResult<bool> zjrschange(LibraryDb& db, Id bookId, Id zhangjieId, int state);

// zjdelsql: deletes a chapter's row, then its text file and image folder.
// When the row cannot be deleted the files stay, so the chapter still reads
// as before.
[[nodiscard]] bool zjdelsql(LibraryDb& db, const fs::AppPaths& paths, Id bookId, Id zhangjieId);

enum class BookDeletion {
  Failed,        // nothing changed
  Deleted,       // the book, its chapters and its folder are gone
  ChaptersKept,  // the book and its folder are gone; its chapter rows could not be deleted
};

// Deletes a book: its row, then its chapter rows, then book/<bookid>/. The
// folder is deleted only once the book's row is gone, so a failure never
// leaves a book on the shelf without its texts. With a remover the folder is
// set aside at once and removed on the remover's thread, so a window never
// waits for thousands of files.
BookDeletion deleteBookWithFiles(LibraryDb& db, const fs::AppPaths& paths, Id bookId,
                                 FolderRemover* remover = nullptr);

struct CategoryDeletion {
  std::vector<Id> deletedBooks;  // in shelf order; their nodes go
  bool categoryDeleted = false;
};

// delebookt: deletes every book of the category as deleteBookWithFiles does,
// then the category's row. beforeBook runs before each book goes (to stop its
// download and let go of it as the open book). Stops at the first failure,
// so the category stays whenever one of its books does.
CategoryDeletion delebookt(LibraryDb& db, const fs::AppPaths& paths, Id typeId,
                           const std::function<void(Id bookId)>& beforeBook = {},
                           FolderRemover* remover = nullptr);

struct ChapterText {
  Chapter chapter;
  std::string text;  // UTF-8, CR LF line ends; empty when not downloaded
};

// The shown chapters of a book by paix with their texts, for the e-book export.
DbResult<std::vector<ChapterText>> shownChaptersWithTexts(LibraryDb& db, const fs::AppPaths& paths,
                                                          Id bookId);

}  // namespace tml::library
