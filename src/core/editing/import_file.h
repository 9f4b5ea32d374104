#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "library/library_types.h"

namespace tml::fs {
class AppPaths;
}

namespace tml::library {
class LibraryDb;
}

namespace tml::editing {

// The chapter name for an imported file: its name without the folder, cut
// before the first "." unless the name starts with "." (then it stays whole).
std::string importedChapterName(std::string_view fileName);

// filetozj: imports a local GBK text file into the book as one new chapter at
// its end, with the file's character count stored at once, and writes the
// text (CR LF line ends, final CR LF) to the chapter's file. Returns the new
// chapter's row for the chapter list; nothing when the database failed or the
// book is gone. A chapter whose file could not be written still exists and
// reads as empty.
std::optional<library::Chapter> filetozj(library::LibraryDb& db, const fs::AppPaths& paths,
                                         library::Id bookId, const std::filesystem::path& file);

}  // namespace tml::editing
