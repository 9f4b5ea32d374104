#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/library_types.h"
#include "library/notices.h"

namespace tml::fs {
class AppPaths;
}

namespace tml::reader {

// book/<bookid>/bookmark.txt: GBK records "<bm>" + zhangjieid + "</bm>".
std::filesystem::path bookmarkFile(const fs::AppPaths& paths, library::Id bookId);

// The file's text with every CR and LF removed and then every empty record
// "<bm></bm>" removed: all records on one line.
std::string normaliseBookmarks(std::string_view raw);

// The chapter ids of the records in file order, as the file spells them
// (tags found without regard to case, shortest match).
std::vector<std::string> bookmarkIds(std::string_view raw);

// The bookmarks of a book; none for a missing or unreadable file.
std::vector<std::string> readBookmarks(const fs::AppPaths& paths, library::Id bookId);

// One entry of the bookmark menu: chapter id and the chapter's current name.
struct BookmarkEntry {
  std::string zhangjieId;
  std::string caption;
  bool operator==(const BookmarkEntry&) const = default;
};

// drawshuqian: the bookmarks whose chapter is in the chapter list, in file
// order, captioned with the list's names. The others stay in the file.
std::vector<BookmarkEntry> visibleBookmarks(const std::vector<std::string>& ids,
                                            const std::vector<library::Chapter>& chapterList);

enum class BookmarkAdd {
  Added,         // the menu gets the entry; the file was written
  AddedUnsaved,  // the menu gets the entry; writing the file failed
  Present,       // the record is there already: nothing changes
};

// "加入书签": the duplicate test is exact and case-sensitive on the record.
BookmarkAdd addBookmark(const fs::AppPaths& paths, library::Id bookId, library::Id zhangjieId);

// "删除书签": removes every record of the chapter and writes the others on
// one line (an empty file when none remain). False when writing failed.
bool deleteBookmark(const fs::AppPaths& paths, library::Id bookId, std::string_view zhangjieId);

inline constexpr std::string_view kNoChapterNotice = library::kNoChapterSelected;

}  // namespace tml::reader
