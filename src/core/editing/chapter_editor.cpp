#include "editing/chapter_editor.h"

#include "app/pane_rules.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "text/codec.h"
#include "text/readtxt.h"

namespace tml::editing {

std::string notFoundMessage(std::string_view find) {
  std::string message = "找不到 '";
  message += find;
  message += "'";
  return message;
}

std::optional<TextRange> findNext(std::string_view text, std::string_view find, std::size_t selectionEnd) {
  if (find.empty() || selectionEnd > text.size()) return std::nullopt;
  const auto at = text.find(find, selectionEnd);
  if (at == std::string_view::npos) return std::nullopt;
  return TextRange{at, find.size()};
}

std::optional<std::string> replaceFirst(std::string_view text, std::string_view find,
                                        std::string_view replacement) {
  if (find.empty()) return std::nullopt;
  const auto at = text.find(find);
  if (at == std::string_view::npos) return std::nullopt;
  std::string out;
  out.reserve(text.size() + replacement.size());
  out.append(text.substr(0, at)).append(replacement).append(text.substr(at + find.size()));
  return out;
}

std::string replaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  if (find.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (auto at = text.find(find); at != std::string_view::npos; at = text.find(find, from)) {
    out.append(text.substr(from, at - from)).append(replacement);
    from = at + find.size();
  }
  out.append(text.substr(from));
  return out;
}

bool editsLibrary(int activepane) { return activepane == app::LatestPane || activepane == app::ReadingPane; }

EditorSave saveChapterEdit(const fs::AppPaths& paths, library::LibraryDb* db, library::Id bookId,
                           library::Id zhangjieId, std::string_view utf8Text) {
  EditorSave result;
  if (library::writeChapterText(paths, bookId, zhangjieId, utf8Text)) return result;
  result.written = true;
  result.count = text::zishutj(text::utf8ToGbk(utf8Text));
  if (db) result.countStored = db->setZishutongji(bookId, zhangjieId, result.count).value_or(false);
  return result;
}

}  // namespace tml::editing
