#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tml::library {

// Row ids of the three tables. The id of a book is also the name of its folder
// and the id of a chapter the name of its text file (see book_files.h).
using Id = std::int64_t;

struct Category {
  Id typeId = 0;
  std::string typeName;
  std::int64_t paix = 0;
};

// A book's downtype: whether "更新全部" still updates it.
enum class DownType { updated = 0, finished = 1 };  // finished: "不再更新"

struct Book {
  Id bookId = 0;
  Id typeId = 0;
  std::string bookName;
  std::string authorName;
  std::string muluUrl;
  int downType = 0;  // 0 updated, 1 "不再更新"
  std::int64_t paix = 0;
  // Shown chapters with readstate 0. Filled by booksOfCategory only.
  std::int64_t unreadCount = 0;
};

struct Chapter {
  Id zhangjieId = 0;
  Id bookId = 0;
  std::string zhangjieName;
  std::string fenjuanName;
  std::string zhangjieUrl;
  std::int64_t paix = 0;
  std::int64_t zishutongji = 0;  // 0: no text yet ("空白章节")
  std::string addTime;           // local time, "YYYY-MM-DD HH:MM:SS"
  int readState = 0;             // 0 unread, 1 read
  int shifuxianshi = 1;          // 1 shown, 0 filtered out by the user
};

// A row of the "最新更新" list.
struct LatestChapter {
  Chapter chapter;
  std::string bookName;
};

struct NewChapter {
  Id bookId = 0;
  std::string zhangjieName;
  std::string fenjuanName;
  std::string zhangjieUrl;
  // Empty: the book's largest paix + 1 (1 for a book without chapters).
  std::optional<std::int64_t> paix;
  // Only an import of a local file knows the count on insert.
  std::int64_t zishutongji = 0;
};

// The four orders of the chapter list. Ties are broken by zhangjieid, so a
// list always comes out the same way.
enum class ChapterOrder { Paix = 0, Name = 1, AddTime = 2, Url = 3 };

}  // namespace tml::library
