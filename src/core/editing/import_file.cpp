#include "editing/import_file.h"

#include <system_error>

#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "text/readtxt.h"

namespace tml::editing {

std::string importedChapterName(std::string_view fileName) {
  if (const auto slash = fileName.find_last_of('/'); slash != std::string_view::npos) {
    fileName.remove_prefix(slash + 1);
  }
  const auto dot = fileName.find('.');
  if (dot != std::string_view::npos && dot > 0) fileName = fileName.substr(0, dot);
  return std::string(fileName);
}

std::optional<library::Chapter> filetozj(library::LibraryDb& db, const fs::AppPaths& paths,
                                         library::Id bookId, const std::filesystem::path& file) {
  const std::string gbk = text::readtxt(file);
  library::NewChapter chapter;
  chapter.bookId = bookId;
  chapter.zhangjieName = importedChapterName(file.filename().string());
  chapter.zishutongji = text::zishutj(gbk);
  // One transaction: a book deleted while the file was read gets no chapter
  // (nothing would show or remove it, nor its folder), and the row read back
  // is this one even when another program adds a chapter at the same time.
  library::LibraryDb::WriteTransaction transaction(db);
  if (!transaction.active()) return std::nullopt;
  const auto book = db.book(bookId);
  if (!book || !*book) return std::nullopt;
  const auto id = db.insertChapter(chapter);
  if (!id) return std::nullopt;
  const auto row = db.chapter(bookId, *id);
  if (!row || !*row || !transaction.commit()) return std::nullopt;
  const library::Chapter added = **row;
  // The file's own bytes go to disk as read: it is GBK already, and decoding
  // and encoding again could only lose something.
  std::error_code ec;
  std::filesystem::create_directories(library::bookFolder(paths, bookId), ec);
  if (!ec) (void)fs::writeFileAtomic(library::chapterTextPath(paths, bookId, added.zhangjieId), gbk);
  return added;
}

}  // namespace tml::editing
