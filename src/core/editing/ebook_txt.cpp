#include "editing/ebook_txt.h"

#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "text/codec.h"
#include "text/readtxt.h"

namespace tml::editing {

std::string ebookFileName(std::string_view chosen) {
  std::string name(chosen);
  bool hasTxt = false;
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) {
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    hasTxt = tail == ".txt";
  }
  if (!hasTxt) name += ".txt";
  return name;
}

std::string proposedEbookName(std::string_view bookName) {
  // A slash in a book's name would make the proposed name a path into a
  // folder that is not there; the full-width slash reads the same.
  std::string name;
  for (char c : bookName) {
    if (c == '/') {
      name += "\xEF\xBC\x8F";  // U+FF0F
    } else {
      name += c;
    }
  }
  return name + ".txt";
}

std::optional<std::string> buildEbookTxt(library::LibraryDb& db, const fs::AppPaths& paths,
                                         library::Id bookId, const ExportProgress& progress) {
  auto chapters = db.shownChapters(bookId, library::ChapterOrder::Paix);
  if (!chapters) return std::nullopt;
  std::string out;
  std::string heading;
  const std::size_t total = chapters->size();
  std::size_t done = 0;
  for (const auto& c : *chapters) {
    heading.assign(c.fenjuanName).append(" ").append(c.zhangjieName);
    out += text::utf8ToGbk(heading);
    out += "\r\n\r\n";
    // readtxt gives the lines each ended by CR LF already.
    text::appendReadtxt(library::chapterTextPath(paths, bookId, c.zhangjieId), out);
    out += "\r\n\r\n";
    if (progress) progress(++done, total);
  }
  return out;
}

ExportOutcome makeebook(library::LibraryDb& db, const fs::AppPaths& paths, library::Id bookId,
                        const std::filesystem::path& target, const ExportProgress& progress) {
  auto bytes = buildEbookTxt(db, paths, bookId, progress);
  if (!bytes) return ExportOutcome::Failed;
  return fs::writeFileAtomic(target, *bytes) ? ExportOutcome::Failed : ExportOutcome::Written;
}

}  // namespace tml::editing
