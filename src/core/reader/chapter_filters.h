#pragma once

#include <string_view>
#include <vector>

#include "library/db_result.h"
#include "library/library_types.h"

namespace tml::library {
class LibraryDb;
}

namespace tml::reader {

// "加入过滤": the chapter gets shifuxianshi 0 and leaves every list of shown
// chapters; its text and read state stay. The window asks kFilterQuestion first.
bool addFilter(library::LibraryDb& db, library::Id bookId, library::Id zhangjieId);

// "取消过滤": the chapter's row is deleted (its text file stays), so the next
// table-of-contents update finds the chapter again as a new one.
bool cancelFilter(library::LibraryDb& db, library::Id bookId, library::Id zhangjieId);

// drawguolv: the filtered chapters of the book by paix.
library::DbResult<std::vector<library::Chapter>> filteredChapters(library::LibraryDb& db, library::Id bookId);

inline constexpr std::string_view kFilterQuestion =
    "确实要将当前章节设为过滤章节？设置后将不在章节列表中显示！";

}  // namespace tml::reader
