// LibraryDb: the chapters (book_zhangjie) and the latest-updates list.
#include <sqlite3.h>

#include <algorithm>

#include "library/library_db.h"
#include "library/library_db_statement.h"

namespace tml::library {

using detail::idList;
using detail::readChapter;
using detail::readChapterRow;
using detail::readId;

bool LibraryDb::deleteChaptersOfBook(Id bookId) {
  return run("DELETE FROM book_zhangjie WHERE bookid = ?1", bookId);
}

DbResult<std::vector<LatestChapter>> LibraryDb::latestChapters(int limit) {
  // CROSS JOIN keeps the chapters as the outer loop, so SQLite walks the
  // (addtime, paix) index backwards and stops after `limit` rows instead of
  // sorting every chapter of the library.
  return rows<LatestChapter>(
      [](const Statement& st) {
        return LatestChapter{readChapter(st), st.text(10)};
      },
      "SELECT z.zhangjieid, z.bookid, z.zhangjiename, z.fenjuanname, z.zhangjieurl, z.paix, z.zishutongji, "
      "z.addtime, z.readstate, z.shifuxianshi, b.bookname "
      "FROM book_zhangjie z CROSS JOIN book_list b ON b.bookid = z.bookid "
      "WHERE z.shifuxianshi > 0 ORDER BY z.addtime DESC, z.paix DESC LIMIT ?1",
      limit);
}

DbResult<std::vector<Chapter>> LibraryDb::shownChapters(Id bookId, ChapterOrder order) {
#define TML_SHOWN_CHAPTERS \
  "SELECT " TML_CHAPTER_COLUMNS " FROM book_zhangjie WHERE bookid = ?1 AND shifuxianshi > 0 ORDER BY "
  // One cached statement per order, at the index of the order's value.
  static constexpr const char* kByOrder[] = {
      TML_SHOWN_CHAPTERS "paix, zhangjieid",
      TML_SHOWN_CHAPTERS "zhangjiename, zhangjieid",
      TML_SHOWN_CHAPTERS "addtime, zhangjieid",
      TML_SHOWN_CHAPTERS "zhangjieurl, zhangjieid",
  };
#undef TML_SHOWN_CHAPTERS
  const auto index = static_cast<std::size_t>(order);
  if (index >= std::size(kByOrder)) {
    m_error = "unknown chapter order";
    return std::nullopt;
  }
  return rows<Chapter>(readChapterRow, kByOrder[index], bookId);
}

DbResult<std::vector<Chapter>> LibraryDb::filteredChapters(Id bookId) {
  return rows<Chapter>(readChapterRow,
                       "SELECT " TML_CHAPTER_COLUMNS
                       " FROM book_zhangjie WHERE bookid = ?1 AND shifuxianshi = 0 ORDER BY paix, zhangjieid",
                       bookId);
}

DbResult<std::optional<Chapter>> LibraryDb::chapter(Id bookId, Id zhangjieId) {
  return firstRow<Chapter>(readChapterRow,
                           "SELECT " TML_CHAPTER_COLUMNS
                           " FROM book_zhangjie WHERE zhangjieid = ?2 AND bookid = ?1",
                           bookId, zhangjieId);
}

DbResult<int> LibraryDb::readState(Id bookId, Id zhangjieId) {
  auto r = firstRow<std::int64_t>(readId,
                                  "SELECT readstate FROM book_zhangjie WHERE zhangjieid = ?2 AND bookid = ?1",
                                  bookId, zhangjieId);
  if (!r) return std::nullopt;
  return static_cast<int>(r->value_or(0));
}

bool LibraryDb::setReadState(Id bookId, Id zhangjieId, int state) {
  return run("UPDATE book_zhangjie SET readstate = ?3 WHERE zhangjieid = ?2 AND bookid = ?1", bookId,
             zhangjieId, state);
}

bool LibraryDb::setReadState(Id bookId, const std::vector<Id>& zhangjieIds, int state) {
  if (zhangjieIds.empty()) return true;
  return run(
      "UPDATE book_zhangjie SET readstate = ?3 "
      "WHERE +bookid = ?1 AND zhangjieid IN (SELECT value FROM json_each(?2))",
      bookId, idList(zhangjieIds), state);
}

bool LibraryDb::setReadStateAll(Id bookId, int state) {
  return run("UPDATE book_zhangjie SET readstate = ?2 WHERE bookid = ?1", bookId, state);
}

DbResult<std::optional<std::int64_t>> LibraryDb::chapterPaix(Id bookId, Id zhangjieId) {
  return firstRow<std::int64_t>(
      readId, "SELECT paix FROM book_zhangjie WHERE zhangjieid = ?2 AND bookid = ?1", bookId, zhangjieId);
}

bool LibraryDb::zjmovesql(Id bookId, Id s, Id t) {
  auto pq = firstRow<std::pair<std::int64_t, std::int64_t>>(
      [](const Statement& st) { return std::pair(st.int64(0), st.int64(1)); },
      "SELECT s.paix, t.paix FROM book_zhangjie s, book_zhangjie t "
      "WHERE s.zhangjieid = ?2 AND s.bookid = ?1 AND t.zhangjieid = ?3 AND t.bookid = ?1",
      bookId, s, t);
  if (!pq) return false;
  if (!*pq) return fail("move: chapter missing");
  auto [p, q] = **pq;
  // Moving up, q..p move down one place and s takes q; moving down, p..q-1
  // move up one place and s takes q-1. Either way s lands just before t,
  // whatever gaps the numbers have. One statement, so no half-done move.
  std::int64_t lo = q < p ? q : p;
  std::int64_t hi = q < p ? p : q - 1;
  std::int64_t shift = q < p ? 1 : -1;
  std::int64_t target = q < p ? q : q - 1;
  return run(
      "UPDATE book_zhangjie SET paix = CASE WHEN zhangjieid = ?2 THEN ?5 ELSE paix + ?6 END "
      "WHERE bookid = ?1 AND (zhangjieid = ?2 OR (paix >= ?3 AND paix <= ?4))",
      bookId, s, lo, hi, target, shift);
}

bool LibraryDb::zjpaixsql(Id bookId, const std::vector<Id>& zhangjieIdsInOrder) {
  if (zhangjieIdsInOrder.empty()) return true;
  // One statement renumbers the whole list, so a sort is never left half stored.
  return run(
      "UPDATE book_zhangjie SET paix = j.key + 1 FROM json_each(?2) AS j "
      "WHERE book_zhangjie.zhangjieid = j.value AND +book_zhangjie.bookid = ?1",
      bookId, idList(zhangjieIdsInOrder));
}

bool LibraryDb::setChapterPaixByUrl(Id bookId, std::string_view zhangjieUrl, std::int64_t paix) {
  return run("UPDATE book_zhangjie SET paix = ?3 WHERE bookid = ?1 AND zhangjieurl = ?2", bookId, zhangjieUrl,
             paix);
}

DbResult<std::int64_t> LibraryDb::largestChapterPaix(Id bookId) {
  auto r = firstRow<std::int64_t>(
      readId, "SELECT coalesce(max(paix), 0) FROM book_zhangjie WHERE bookid = ?1", bookId);
  if (!r) return std::nullopt;
  return r->value_or(0);
}

// The columns a new chapter is given, in the order every insert binds them.
#define TML_INSERT_CHAPTER \
  "INSERT INTO book_zhangjie (bookid, zhangjiename, fenjuanname, zhangjieurl, paix, zishutongji) "

DbResult<Id> LibraryDb::insertChapter(const NewChapter& c) {
  bool ok = c.paix ? run(TML_INSERT_CHAPTER "VALUES (?1, ?2, ?3, ?4, ?5, ?6)", c.bookId, c.zhangjieName,
                         c.fenjuanName, c.zhangjieUrl, *c.paix, c.zishutongji)
                   : run(TML_INSERT_CHAPTER
                         "SELECT ?1, ?2, ?3, ?4, coalesce(max(paix), 0) + 1, ?5 FROM book_zhangjie "
                         "WHERE bookid = ?1",
                         c.bookId, c.zhangjieName, c.fenjuanName, c.zhangjieUrl, c.zishutongji);
  if (!ok) return std::nullopt;
  // This connection's own insert; see insertCategory.
  return sqlite3_last_insert_rowid(m_db);
}

std::size_t LibraryDb::insertChapters(std::span<const NewChapter> chapters) {
  static constexpr std::size_t kGroup = 64;
  static const std::string groupSql = [] {
    std::string sql = TML_INSERT_CHAPTER "VALUES ";
    for (std::size_t i = 0; i < kGroup; ++i) sql += i ? ",(?,?,?,?,?,?)" : "(?,?,?,?,?,?)";
    return sql;
  }();
  auto insertGroup = [&](std::span<const NewChapter> group) {
    // A chapter without its paix takes the book's largest + 1, which only a
    // statement of its own can see.
    if (!std::all_of(group.begin(), group.end(), [](const NewChapter& c) { return c.paix.has_value(); }))
      return false;
    Statement st(prepared(groupSql.c_str()));
    if (!st.valid()) return false;
    int index = 0;
    for (const NewChapter& c : group) {
      st.bind(++index, c.bookId);
      st.bind(++index, c.zhangjieName);
      st.bind(++index, c.fenjuanName);
      st.bind(++index, c.zhangjieUrl);
      st.bind(++index, *c.paix);
      st.bind(++index, c.zishutongji);
    }
    return st.step() == SQLITE_DONE || fail(groupSql);
  };
  std::size_t inserted = 0;
  std::size_t i = 0;
  for (; i + kGroup <= chapters.size(); i += kGroup) {
    const auto group = chapters.subspan(i, kGroup);
    if (insertGroup(group)) {
      inserted += kGroup;
      continue;
    }
    for (const NewChapter& c : group) inserted += insertChapter(c).has_value() ? 1 : 0;
  }
  for (; i < chapters.size(); ++i) inserted += insertChapter(chapters[i]).has_value() ? 1 : 0;
  return inserted;
}

#undef TML_INSERT_CHAPTER

DbResult<std::optional<Chapter>> LibraryDb::newestChapter(Id bookId) {
  return firstRow<Chapter>(readChapterRow,
                           "SELECT " TML_CHAPTER_COLUMNS
                           " FROM book_zhangjie WHERE bookid = ?1 ORDER BY zhangjieid DESC LIMIT 1",
                           bookId);
}

DbResult<std::optional<Chapter>> LibraryDb::chapterByUrl(Id bookId, std::string_view zhangjieUrl) {
  return firstRow<Chapter>(
      readChapterRow,
      "SELECT " TML_CHAPTER_COLUMNS
      " FROM book_zhangjie WHERE bookid = ?1 AND zhangjieurl = ?2 ORDER BY zhangjieid LIMIT 1",
      bookId, zhangjieUrl);
}

DbResult<std::vector<std::string>> LibraryDb::chapterUrls(Id bookId) {
  return rows<std::string>([](const auto& st) { return st.text(0); },
                           "SELECT zhangjieurl FROM book_zhangjie WHERE bookid = ?1", bookId);
}

bool LibraryDb::updateChapterNames(Id bookId, Id zhangjieId, std::string_view zhangjieName,
                                   std::string_view fenjuanName) {
  return run(
      "UPDATE book_zhangjie SET zhangjiename = ?3, fenjuanname = ?4 WHERE zhangjieid = ?2 AND bookid = ?1",
      bookId, zhangjieId, zhangjieName, fenjuanName);
}

bool LibraryDb::updateChapterNamesAndUrl(Id bookId, Id zhangjieId, std::string_view zhangjieName,
                                         std::string_view fenjuanName, std::string_view zhangjieUrl) {
  return run(
      "UPDATE book_zhangjie SET zhangjiename = ?3, fenjuanname = ?4, zhangjieurl = ?5 "
      "WHERE zhangjieid = ?2 AND bookid = ?1",
      bookId, zhangjieId, zhangjieName, fenjuanName, zhangjieUrl);
}

DbResult<bool> LibraryDb::setZishutongji(Id bookId, Id zhangjieId, std::int64_t count) {
  if (!run("UPDATE book_zhangjie SET zishutongji = ?3 WHERE zhangjieid = ?2 AND bookid = ?1", bookId,
           zhangjieId, count))
    return std::nullopt;
  return sqlite3_changes(m_db) > 0;
}

bool LibraryDb::hideChapter(Id bookId, Id zhangjieId) {
  return run("UPDATE book_zhangjie SET shifuxianshi = 0 WHERE zhangjieid = ?2 AND bookid = ?1", bookId,
             zhangjieId);
}

bool LibraryDb::deleteChapter(Id bookId, Id zhangjieId) {
  return run("DELETE FROM book_zhangjie WHERE zhangjieid = ?2 AND bookid = ?1", bookId, zhangjieId);
}

DbResult<std::vector<Chapter>> LibraryDb::blankChapters(Id bookId) {
  return rows<Chapter>(readChapterRow,
                       "SELECT " TML_CHAPTER_COLUMNS
                       " FROM book_zhangjie WHERE bookid = ?1 AND shifuxianshi > 0 AND zishutongji = 0 "
                       "ORDER BY paix, zhangjieid",
                       bookId);
}

DbResult<LibraryDb::ChapterCounts> LibraryDb::chapterCounts(Id bookId) {
  auto r = firstRow<ChapterCounts>(
      [](const auto& st) {
        return ChapterCounts{st.int64(0), st.int64(1)};
      },
      "SELECT count(*), count(*) FILTER (WHERE zishutongji = 0) FROM book_zhangjie "
      "WHERE bookid = ?1 AND shifuxianshi > 0",
      bookId);
  if (!r) return std::nullopt;
  return r->value_or(ChapterCounts{});
}

DbResult<std::vector<Chapter>> LibraryDb::chaptersAmong(Id bookId, const std::vector<Id>& zhangjieIds) {
  if (zhangjieIds.empty()) return std::vector<Chapter>{};
  return rows<Chapter>(readChapterRow,
                       "SELECT " TML_CHAPTER_COLUMNS
                       " FROM book_zhangjie WHERE +bookid = ?1 AND shifuxianshi > 0 "
                       "AND zhangjieid IN (SELECT value FROM json_each(?2)) ORDER BY paix, zhangjieid",
                       bookId, idList(zhangjieIds));
}

DbResult<std::optional<Chapter>> LibraryDb::firstShownChapter(Id bookId) {
  return firstRow<Chapter>(readChapterRow,
                           "SELECT " TML_CHAPTER_COLUMNS
                           " FROM book_zhangjie WHERE bookid = ?1 AND shifuxianshi > 0 "
                           "ORDER BY paix, zhangjieid LIMIT 1",
                           bookId);
}

DbResult<std::optional<Chapter>> LibraryDb::firstUnreadShownChapter(Id bookId) {
  return firstRow<Chapter>(readChapterRow,
                           "SELECT " TML_CHAPTER_COLUMNS
                           " FROM book_zhangjie WHERE bookid = ?1 AND shifuxianshi > 0 AND readstate = 0 "
                           "ORDER BY paix, zhangjieid LIMIT 1",
                           bookId);
}

DbResult<std::optional<Chapter>> LibraryDb::nextShownChapter(Id bookId, Id zhangjieId) {
  return firstRow<Chapter>(readChapterRow,
                           "SELECT " TML_CHAPTER_COLUMNS
                           " FROM book_zhangjie WHERE bookid = ?1 AND shifuxianshi > 0 AND paix > "
                           "(SELECT paix FROM book_zhangjie WHERE zhangjieid = ?2 AND bookid = ?1) "
                           "ORDER BY paix, zhangjieid LIMIT 1",
                           bookId, zhangjieId);
}

DbResult<std::optional<Chapter>> LibraryDb::previousShownChapter(Id bookId, Id zhangjieId) {
  return firstRow<Chapter>(readChapterRow,
                           "SELECT " TML_CHAPTER_COLUMNS
                           " FROM book_zhangjie WHERE bookid = ?1 AND shifuxianshi > 0 AND paix < "
                           "(SELECT paix FROM book_zhangjie WHERE zhangjieid = ?2 AND bookid = ?1) "
                           "ORDER BY paix DESC, zhangjieid DESC LIMIT 1",
                           bookId, zhangjieId);
}

}  // namespace tml::library
