#include "library/book_files.h"

#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "text/codec.h"
#include "text/readtxt.h"

namespace tml::library {

std::filesystem::path bookFolder(const fs::AppPaths& paths, Id bookId) {
  return paths.bookFolder(std::to_string(bookId));
}

std::filesystem::path chapterTextPath(const fs::AppPaths& paths, Id bookId, Id zhangjieId) {
  return paths.chapterTextFile(std::to_string(bookId), std::to_string(zhangjieId));
}

std::filesystem::path chapterImageFolder(const fs::AppPaths& paths, Id bookId, Id zhangjieId) {
  return paths.chapterImageFolder(std::to_string(bookId), std::to_string(zhangjieId));
}

std::error_code writeChapterText(const fs::AppPaths& paths, Id bookId, Id zhangjieId, std::string_view utf8) {
  std::error_code ec;
  std::filesystem::create_directories(bookFolder(paths, bookId), ec);
  if (ec) return ec;
  // CR and LF are single bytes in UTF-8 and GB18030 alike, so normalising
  // before encoding gives the same bytes as after.
  return fs::writeFileAtomic(chapterTextPath(paths, bookId, zhangjieId),
                             text::utf8ToGbk(text::normaliseLines(utf8)));
}

std::string readChapterText(const fs::AppPaths& paths, Id bookId, Id zhangjieId) {
  return text::gbkToUtf8(text::readtxt(chapterTextPath(paths, bookId, zhangjieId)));
}

void deleteBookFiles(const fs::AppPaths& paths, Id bookId) { fs::DeleteDir(bookFolder(paths, bookId)); }

void deleteChapterFiles(const fs::AppPaths& paths, Id bookId, Id zhangjieId) {
  std::error_code ec;
  std::filesystem::remove(chapterTextPath(paths, bookId, zhangjieId), ec);
  fs::DeleteDir(chapterImageFolder(paths, bookId, zhangjieId));
}

}  // namespace tml::library
