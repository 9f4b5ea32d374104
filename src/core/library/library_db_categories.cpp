// LibraryDb: the categories (book_type).
#include <sqlite3.h>

#include "library/library_db.h"
#include "library/library_db_statement.h"

namespace tml::library {

using detail::readId;

DbResult<std::vector<Category>> LibraryDb::categories() {
  return rows<Category>(
      [](const Statement& st) {
        return Category{st.int64(0), st.text(1), st.int64(2)};
      },
      "SELECT typeid, typename, paix FROM book_type ORDER BY paix, typeid");
}

DbResult<std::optional<Id>> LibraryDb::categoryIdByName(std::string_view name,
                                                        std::optional<Id> exceptTypeId) {
  if (exceptTypeId) {
    return firstRow<Id>(readId,
                        "SELECT typeid FROM book_type WHERE typename = ?1 AND typeid <> ?2 "
                        "ORDER BY paix, typeid LIMIT 1",
                        name, *exceptTypeId);
  }
  return firstRow<Id>(readId,
                      "SELECT typeid FROM book_type WHERE typename = ?1 ORDER BY paix, typeid LIMIT 1", name);
}

DbResult<Id> LibraryDb::insertCategory(std::string_view name) {
  // The largest paix is read inside the insert, so two inserts cannot pick the same one.
  if (!run("INSERT INTO book_type (typename, paix) SELECT ?1, coalesce(max(paix), 0) + 1 FROM book_type",
           name)) {
    return std::nullopt;
  }
  // The id of the row this connection just inserted, not the largest id of the
  // table: another connection may have inserted a row in between.
  return sqlite3_last_insert_rowid(m_db);
}

bool LibraryDb::renameCategory(Id typeId, std::string_view name) {
  return run("UPDATE book_type SET typename = ?2 WHERE typeid = ?1", typeId, name);
}

bool LibraryDb::deleteCategory(Id typeId) { return run("DELETE FROM book_type WHERE typeid = ?1", typeId); }

DbResult<std::optional<std::int64_t>> LibraryDb::categoryPaix(Id typeId) {
  return firstRow<std::int64_t>(readId, "SELECT paix FROM book_type WHERE typeid = ?1", typeId);
}

bool LibraryDb::moveCategory(Id s, Id t) {
  auto pq = firstRow<std::pair<std::int64_t, std::int64_t>>(
      [](const Statement& st) { return std::pair(st.int64(0), st.int64(1)); },
      "SELECT s.paix, t.paix FROM book_type s, book_type t WHERE s.typeid = ?1 AND t.typeid = ?2", s, t);
  if (!pq) return false;
  if (!*pq) return fail("move: category missing");
  auto [p, q] = **pq;
  // Shift and set in one statement, so the order is never left half moved.
  if (p < q) {
    return run(
        "UPDATE book_type SET paix = CASE WHEN typeid = ?1 THEN ?3 - 1 ELSE paix - 1 END "
        "WHERE typeid = ?1 OR (paix > ?2 AND paix < ?3)",
        s, p, q);
  }
  return run(
      "UPDATE book_type SET paix = CASE WHEN typeid = ?1 THEN ?3 ELSE paix + 1 END "
      "WHERE typeid = ?1 OR (paix >= ?3 AND paix < ?2)",
      s, p, q);
}

}  // namespace tml::library
