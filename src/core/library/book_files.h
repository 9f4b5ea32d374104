#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "library/library_types.h"

namespace tml::fs {
class AppPaths;
}

namespace tml::library {

// The files of a book live in book/<bookid>/: one text file per chapter,
// book/<bookid>/<zhangjieid>.txt, and the chapter's images in the folder
// book/<bookid>/<zhangjieid>/. Ids are numbers, so a path never leaves book/.
std::filesystem::path bookFolder(const fs::AppPaths& paths, Id bookId);
std::filesystem::path chapterTextPath(const fs::AppPaths& paths, Id bookId, Id zhangjieId);
std::filesystem::path chapterImageFolder(const fs::AppPaths& paths, Id bookId, Id zhangjieId);

// Saves a chapter's text (UTF-8 in memory) as GB18030 with CR LF line ends
// and a CR LF after the last line, replacing any earlier file atomically.
// Creates the book's folder when missing.
[[nodiscard]] std::error_code writeChapterText(const fs::AppPaths& paths, Id bookId, Id zhangjieId,
                                               std::string_view utf8);

// The chapter's text as UTF-8 with CR LF line ends; empty when the file is
// missing or unreadable (a chapter not downloaded yet).
std::string readChapterText(const fs::AppPaths& paths, Id bookId, Id zhangjieId);

// Deletes book/<bookid>/ with its chapter texts, images and bookmarks.
// Entries that cannot be removed stay; nothing is reported.
void deleteBookFiles(const fs::AppPaths& paths, Id bookId);

// Deletes a chapter's text file and its image folder.
void deleteChapterFiles(const fs::AppPaths& paths, Id bookId, Id zhangjieId);

}  // namespace tml::library
