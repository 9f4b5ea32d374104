// LibraryDb: the books (book_list).
#include <sqlite3.h>

#include "library/library_db.h"
#include "library/library_db_statement.h"

namespace tml::library {

using detail::readBook;
using detail::readId;

DbResult<std::vector<Book>> LibraryDb::booksOfCategory(Id typeId) {
  return rows<Book>(
      [](const Statement& st) {
        Book b = readBook(st);
        b.unreadCount = st.int64(7);
        return b;
      },
      "SELECT " TML_BOOK_COLUMNS
      ", (SELECT count(*) FROM book_zhangjie z WHERE z.bookid = b.bookid AND z.readstate = 0 "
      "AND z.shifuxianshi > 0) FROM book_list b WHERE b.typeid = ?1 ORDER BY b.paix, b.bookid",
      typeId);
}

DbResult<std::optional<Book>> LibraryDb::book(Id bookId) {
  return firstRow<Book>([](const Statement& st) { return readBook(st); },
                        "SELECT " TML_BOOK_COLUMNS " FROM book_list WHERE bookid = ?1", bookId);
}

DbResult<std::int64_t> LibraryDb::unreadCount(Id bookId) {
  auto r = firstRow<std::int64_t>(
      readId, "SELECT count(*) FROM book_zhangjie WHERE bookid = ?1 AND readstate = 0 AND shifuxianshi > 0",
      bookId);
  if (!r) return std::nullopt;
  return r->value_or(0);
}

DbResult<bool> LibraryDb::bookExists(std::string_view bookName, std::string_view authorName,
                                     std::string_view muluUrl) {
  auto r = firstRow<std::int64_t>(
      readId,
      "SELECT EXISTS (SELECT 1 FROM book_list WHERE bookname = ?1 AND authorname = ?2 AND muluurl = ?3)",
      bookName, authorName, muluUrl);
  if (!r) return std::nullopt;
  return r->value_or(0) != 0;
}

DbResult<Id> LibraryDb::insertBook(Id typeId, std::string_view bookName, std::string_view authorName,
                                   std::string_view muluUrl, DownType downType) {
  if (!run("INSERT INTO book_list (typeid, bookname, authorname, muluurl, downtype, paix) "
           "SELECT ?1, ?2, ?3, ?4, ?5, coalesce(max(paix), 0) + 1 FROM book_list",
           typeId, bookName, authorName, muluUrl, static_cast<int>(downType))) {
    return std::nullopt;
  }
  // This connection's own insert; see insertCategory.
  return sqlite3_last_insert_rowid(m_db);
}

bool LibraryDb::updateBook(Id bookId, Id typeId, std::string_view bookName, std::string_view authorName,
                           std::string_view muluUrl, int downType) {
  return run(
      "UPDATE book_list SET typeid = ?2, bookname = ?3, authorname = ?4, muluurl = ?5, downtype = ?6 "
      "WHERE bookid = ?1",
      bookId, typeId, bookName, authorName, muluUrl, downType);
}

DbResult<std::optional<std::int64_t>> LibraryDb::bookPaix(Id bookId) {
  return firstRow<std::int64_t>(readId, "SELECT paix FROM book_list WHERE bookid = ?1", bookId);
}

bool LibraryDb::moveBook(Id s, Id t) {
  struct Target {
    std::int64_t p, q;
    Id typeId;
  };
  auto found = firstRow<Target>(
      [](const Statement& st) {
        return Target{st.int64(0), st.int64(1), st.int64(2)};
      },
      "SELECT s.paix, t.paix, t.typeid FROM book_list s, book_list t WHERE s.bookid = ?1 AND t.bookid = ?2",
      s, t);
  if (!found) return false;
  if (!*found) return fail("move: book missing");
  auto [p, q, typeId] = **found;
  if (p < q) {
    return run(
        "UPDATE book_list SET paix = CASE WHEN bookid = ?1 THEN ?3 - 1 ELSE paix - 1 END, "
        "typeid = CASE WHEN bookid = ?1 THEN ?4 ELSE typeid END "
        "WHERE bookid = ?1 OR (paix > ?2 AND paix < ?3)",
        s, p, q, typeId);
  }
  return run(
      "UPDATE book_list SET paix = CASE WHEN bookid = ?1 THEN ?3 ELSE paix + 1 END, "
      "typeid = CASE WHEN bookid = ?1 THEN ?4 ELSE typeid END "
      "WHERE bookid = ?1 OR (paix >= ?3 AND paix < ?2)",
      s, p, q, typeId);
}

bool LibraryDb::moveBookToCategory(Id bookId, Id typeId) {
  if (!run("UPDATE book_list SET typeid = ?2, paix = (SELECT coalesce(max(paix), 0) + 1 FROM book_list) "
           "WHERE bookid = ?1",
           bookId, typeId)) {
    return false;
  }
  return sqlite3_changes(m_db) > 0 || fail("move: book missing");
}

bool LibraryDb::deleteBook(Id bookId) { return run("DELETE FROM book_list WHERE bookid = ?1", bookId); }

}  // namespace tml::library
