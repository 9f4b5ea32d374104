#include "library/library_ops.h"

#include "library/book_files.h"
#include "library/library_db.h"

namespace tml::library {

DbResult<bool> zjrschange(LibraryDb& db, Id bookId, Id zhangjieId, int state) {
  auto current = db.readState(bookId, zhangjieId);
  if (!current) return std::nullopt;
  if (*current == state) return false;
  if (!db.setReadState(bookId, zhangjieId, state)) return std::nullopt;
  return true;
}

bool zjdelsql(LibraryDb& db, const fs::AppPaths& paths, Id bookId, Id zhangjieId) {
  if (!db.deleteChapter(bookId, zhangjieId)) return false;
  deleteChapterFiles(paths, bookId, zhangjieId);
  return true;
}

BookDeletion deleteBookWithFiles(LibraryDb& db, const fs::AppPaths& paths, Id bookId,
                                 FolderRemover* remover) {
  if (!db.deleteBook(bookId)) return BookDeletion::Failed;
  bool chaptersGone = db.deleteChaptersOfBook(bookId);
  if (remover) {
    if (auto folder = setBookFolderAside(paths, bookId); !folder.empty()) remover->remove(std::move(folder));
  } else {
    deleteBookFiles(paths, bookId);
  }
  return chaptersGone ? BookDeletion::Deleted : BookDeletion::ChaptersKept;
}

CategoryDeletion delebookt(LibraryDb& db, const fs::AppPaths& paths, Id typeId,
                           const std::function<void(Id bookId)>& beforeBook, FolderRemover* remover) {
  CategoryDeletion result;
  auto books = db.booksOfCategory(typeId);
  if (!books) return result;
  for (const Book& b : *books) {
    if (beforeBook) beforeBook(b.bookId);
    if (deleteBookWithFiles(db, paths, b.bookId, remover) == BookDeletion::Failed) return result;
    result.deletedBooks.push_back(b.bookId);
  }
  // A book added to the category meanwhile (by the network bookshelf) keeps it.
  auto left = db.booksOfCategory(typeId);
  if (!left || !left->empty()) return result;
  result.categoryDeleted = db.deleteCategory(typeId);
  return result;
}

DbResult<std::vector<ChapterText>> shownChaptersWithTexts(LibraryDb& db, const fs::AppPaths& paths,
                                                          Id bookId) {
  auto chapters = db.shownChapters(bookId, ChapterOrder::Paix);
  if (!chapters) return std::nullopt;
  std::vector<ChapterText> out;
  out.reserve(chapters->size());
  for (Chapter& c : *chapters) {
    std::string text = readChapterText(paths, bookId, c.zhangjieId);
    out.push_back({std::move(c), std::move(text)});
  }
  return out;
}

}  // namespace tml::library
