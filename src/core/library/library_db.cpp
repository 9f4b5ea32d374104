#include "library/library_db.h"

#include <sqlite3.h>

#include <cctype>
#include <iterator>
#include <utility>

#include "fs/app_paths.h"

namespace tml::library {
namespace {

// A writer waits this long for the other connection's statement to commit.
// Statements are single rows or small ranges, so a wait is milliseconds; the
// limit only matters when something is badly stuck.
constexpr int kBusyTimeoutMs = 10000;

// Preparing these proves that the file is a library: each names every column
// of its table that the statements use.
constexpr const char* kProbes[] = {
    "SELECT typeid, typename, paix FROM book_type LIMIT 0",
    "SELECT bookid, typeid, bookname, authorname, muluurl, downtype, paix FROM book_list LIMIT 0",
    "SELECT zhangjieid, bookid, zhangjiename, fenjuanname, zhangjieurl, paix, zishutongji, addtime, "
    "readstate, shifuxianshi FROM book_zhangjie LIMIT 0",
};

// Libraries made before chapter addresses were unique per book may hold the
// same address twice (two programs once merged one table of contents at the
// same time). Of each such set the row that is shown, then the one with text,
// then the oldest keeps the address. The other rows without text hold nothing
// that the kept row does not, and go; those with text stay with their text
// and lose only the address, as a chapter added by hand. Then the index makes
// a second copy impossible. A failure leaves the file as it was, and the next
// opening tries again; it never keeps the library from opening.
constexpr const char* kUniqueUrlIndex = "book_zhangjie_unique_url";
constexpr const char* kUniqueUrlMigration =
    "WITH ranked AS (SELECT zhangjieid, zishutongji, row_number() OVER (PARTITION BY bookid, zhangjieurl "
    "ORDER BY shifuxianshi DESC, zishutongji > 0 DESC, zhangjieid) AS r FROM book_zhangjie "
    "WHERE zhangjieurl <> '') "
    "DELETE FROM book_zhangjie WHERE zhangjieid IN (SELECT zhangjieid FROM ranked WHERE r > 1 AND "
    "zishutongji = 0);"
    "WITH ranked AS (SELECT zhangjieid, row_number() OVER (PARTITION BY bookid, zhangjieurl "
    "ORDER BY shifuxianshi DESC, zishutongji > 0 DESC, zhangjieid) AS r FROM book_zhangjie "
    "WHERE zhangjieurl <> '') "
    "UPDATE book_zhangjie SET zhangjieurl = '' WHERE zhangjieid IN (SELECT zhangjieid FROM ranked "
    "WHERE r > 1);"
    "CREATE UNIQUE INDEX IF NOT EXISTS book_zhangjie_unique_url ON book_zhangjie (bookid, zhangjieurl) "
    "WHERE zhangjieurl <> '';";

bool hasIndex(sqlite3* db, const char* name) {
  sqlite3_stmt* stmt = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1", -1, &stmt,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    found = sqlite3_step(stmt) == SQLITE_ROW;
  }
  sqlite3_finalize(stmt);
  return found;
}

void addUniqueUrlIndex(sqlite3* db) {
  // Looked up first without a transaction: every connection passes here, and
  // only an old file needs the write lock.
  if (hasIndex(db, kUniqueUrlIndex)) return;
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
  const bool done = hasIndex(db, kUniqueUrlIndex) ||
                    sqlite3_exec(db, kUniqueUrlMigration, nullptr, nullptr, nullptr) == SQLITE_OK;
  if (done && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::string idList(const std::vector<Id>& ids) {
  // The ids travel as one bound JSON array that json_each() unpacks, so one
  // cached statement serves lists of any length. Statements that take such a
  // list write "+bookid": the unary plus keeps SQLite from walking the whole
  // book's index, so it looks each listed id up by its key instead.
  std::string json = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) json += ',';
    json += std::to_string(ids[i]);
  }
  json += ']';
  return json;
}

}  // namespace

class LibraryDb::Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
  Statement(Statement&& other) noexcept
      : m_stmt(std::exchange(other.m_stmt, nullptr)), m_bindRc(other.m_bindRc) {}
  Statement& operator=(Statement&&) = delete;
  ~Statement() {
    // A cached statement left un-reset would keep its read snapshot open.
    if (m_stmt) {
      sqlite3_reset(m_stmt);
      sqlite3_clear_bindings(m_stmt);
    }
  }

  bool valid() const { return m_stmt != nullptr; }

  void bind(int index, std::int64_t value) { note(sqlite3_bind_int64(m_stmt, index, value)); }
  void bind(int index, std::string_view value) {
    // An empty view may have no data pointer, which SQLite would bind as NULL.
    const char* data = value.data() ? value.data() : "";
    note(sqlite3_bind_text64(m_stmt, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  void bind(int index, const std::string& value) { bind(index, std::string_view(value)); }
  void bind(int index, const char* value) { bind(index, std::string_view(value)); }
  void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }

  int step() { return m_bindRc != SQLITE_OK ? m_bindRc : sqlite3_step(m_stmt); }

  std::int64_t int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
  std::string text(int column) const {
    const auto* p = sqlite3_column_text(m_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(m_stmt, column))
             : std::string();
  }

 private:
  void note(int rc) {
    if (rc != SQLITE_OK && m_bindRc == SQLITE_OK) m_bindRc = rc;
  }

  sqlite3_stmt* m_stmt;
  int m_bindRc = SQLITE_OK;
};

namespace {

#define TML_CHAPTER_COLUMNS                                                                             \
  "zhangjieid, bookid, zhangjiename, fenjuanname, zhangjieurl, paix, zishutongji, addtime, readstate, " \
  "shifuxianshi"

template <class S>
Chapter readChapter(const S& st) {
  Chapter c;
  c.zhangjieId = st.int64(0);
  c.bookId = st.int64(1);
  c.zhangjieName = st.text(2);
  c.fenjuanName = st.text(3);
  c.zhangjieUrl = st.text(4);
  c.paix = st.int64(5);
  c.zishutongji = st.int64(6);
  c.addTime = st.text(7);
  c.readState = static_cast<int>(st.int64(8));
  c.shifuxianshi = static_cast<int>(st.int64(9));
  return c;
}

#define TML_BOOK_COLUMNS "bookid, typeid, bookname, authorname, muluurl, downtype, paix"

template <class S>
Book readBook(const S& st) {
  Book b;
  b.bookId = st.int64(0);
  b.typeId = st.int64(1);
  b.bookName = st.text(2);
  b.authorName = st.text(3);
  b.muluUrl = st.text(4);
  b.downType = static_cast<int>(st.int64(5));
  b.paix = st.int64(6);
  return b;
}

}  // namespace

LibraryDb::LibraryDb(sqlite3* db) : m_db(db) {}

LibraryDb::~LibraryDb() {
  for (auto& [sql, stmt] : m_statements) sqlite3_finalize(stmt);
  sqlite3_close(m_db);
}

std::unique_ptr<LibraryDb> LibraryDb::connectioncreat(const fs::AppPaths& paths, std::string* error) {
  return open(paths.libraryFile(), error);
}

namespace {

// An SQLite URI for a file path: every byte but unreserved ones and "/"
// percent-encoded, so "?", "#" and "%" in a folder name stay part of the path.
std::string fileUri(const std::filesystem::path& file, const char* query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : file.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?" + query;
}

// Prepares every probe: fails unless the file holds the library's tables.
int probeTables(sqlite3* db) {
  for (const char* probe : kProbes) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, probe, -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

}  // namespace

std::unique_ptr<LibraryDb> LibraryDb::open(const std::filesystem::path& file, std::string* error,
                                           Access access) {
  auto failed = [&](sqlite3* db, std::string why) -> std::unique_ptr<LibraryDb> {
    if (error) *error = file.string() + ": " + std::move(why);
    sqlite3_close(db);
    return nullptr;
  };
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file stays missing: the library is part
  // of the installation, and an empty one made here would hide the fault.
  const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return failed(db, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db, 1);
  rc = probeTables(db);
  std::error_code ec;
  const auto walBytes = std::filesystem::file_size(file.string() + "-wal", ec);
  const bool noJournal = (ec || walBytes == 0) && !std::filesystem::exists(file.string() + "-shm", ec);
  if (access == Access::ReadOnly && ((rc & 0xFF) == SQLITE_CANTOPEN || (rc & 0xFF) == SQLITE_READONLY) &&
      noJournal) {
    // Reading a WAL library needs its shared-memory index, which a folder we
    // may not write to cannot get. With no journal left to replay (the last
    // writer closed cleanly) the file alone is the whole library, and SQLite
    // may read it as it lies.
    sqlite3_close(db);
    db = nullptr;
    rc = sqlite3_open_v2(fileUri(file, "immutable=1").c_str(), &db,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return failed(db, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db, 1);
    rc = probeTables(db);
  }
  if ((rc & 0xFF) == SQLITE_CANTOPEN || (rc & 0xFF) == SQLITE_READONLY) return failed(db, sqlite3_errmsg(db));
  if (rc != SQLITE_OK) return failed(db, std::string("not a library: ") + sqlite3_errmsg(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (access == Access::ReadOnly) return std::unique_ptr<LibraryDb>(new LibraryDb(db));
  if (sqlite3_db_readonly(db, "main") == 1) return failed(db, "the library file is read-only");
  // WAL lets the download worker's connection write while this one reads.
  // NORMAL keeps every statement its own commit and safe against a crash of
  // the program; only a power cut can lose the last few commits, never
  // corrupt the file.
  char* msg = nullptr;
  if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, &msg) !=
      SQLITE_OK) {
    std::string why = msg ? msg : "cannot set the journal mode";
    sqlite3_free(msg);
    return failed(db, why);
  }
  addUniqueUrlIndex(db);
  return std::unique_ptr<LibraryDb>(new LibraryDb(db));
}

LibraryDb::WriteTransaction::WriteTransaction(LibraryDb& db) : m_db(db) {
  m_active = sqlite3_exec(m_db.m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK ||
             m_db.fail("BEGIN IMMEDIATE");
}

LibraryDb::WriteTransaction::~WriteTransaction() {
  if (m_active && !sqlite3_get_autocommit(m_db.m_db)) {
    sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

bool LibraryDb::WriteTransaction::commit() {
  if (!m_active) return false;
  m_active = false;
  if (sqlite3_exec(m_db.m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  m_db.fail("COMMIT");
  sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool LibraryDb::fail(std::string_view what) {
  m_error = std::string(what) + ": " + sqlite3_errmsg(m_db);
  return false;
}

sqlite3_stmt* LibraryDb::prepared(const char* sql) {
  if (auto it = m_statements.find(sql); it != m_statements.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    fail(sql);
    return nullptr;
  }
  m_statements.emplace(sql, stmt);
  return stmt;
}

template <class... Args>
LibraryDb::Statement LibraryDb::statement(const char* sql, const Args&... args) {
  Statement st(prepared(sql));
  if (st.valid()) {
    int index = 0;
    (st.bind(++index, args), ...);
  }
  return st;
}

template <class... Args>
bool LibraryDb::run(const char* sql, const Args&... args) {
  Statement st = statement(sql, args...);
  if (!st.valid()) return false;
  int rc = st.step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return fail(sql);
  return true;
}

template <class T, class Read, class... Args>
DbResult<std::vector<T>> LibraryDb::rows(Read read, const char* sql, const Args&... args) {
  Statement st = statement(sql, args...);
  if (!st.valid()) return std::nullopt;
  std::vector<T> out;
  for (;;) {
    int rc = st.step();
    if (rc == SQLITE_DONE) return out;
    if (rc != SQLITE_ROW) {
      fail(sql);
      return std::nullopt;
    }
    out.push_back(read(st));
  }
}

template <class T, class Read, class... Args>
DbResult<std::optional<T>> LibraryDb::firstRow(Read read, const char* sql, const Args&... args) {
  Statement st = statement(sql, args...);
  if (!st.valid()) return std::nullopt;
  int rc = st.step();
  if (rc == SQLITE_ROW) return std::optional<T>(read(st));
  if (rc == SQLITE_DONE) return std::optional<T>();
  fail(sql);
  return std::nullopt;
}

namespace {
const auto readId = [](const auto& st) { return st.int64(0); };
const auto readChapterRow = [](const auto& st) { return readChapter(st); };
}  // namespace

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

DbResult<Id> LibraryDb::insertChapter(const NewChapter& c) {
  bool ok = c.paix
                ? run("INSERT INTO book_zhangjie (bookid, zhangjiename, fenjuanname, zhangjieurl, paix, "
                      "zishutongji) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                      c.bookId, c.zhangjieName, c.fenjuanName, c.zhangjieUrl, *c.paix, c.zishutongji)
                : run("INSERT INTO book_zhangjie (bookid, zhangjiename, fenjuanname, zhangjieurl, paix, "
                      "zishutongji) SELECT ?1, ?2, ?3, ?4, coalesce(max(paix), 0) + 1, ?5 FROM book_zhangjie "
                      "WHERE bookid = ?1",
                      c.bookId, c.zhangjieName, c.fenjuanName, c.zhangjieUrl, c.zishutongji);
  if (!ok) return std::nullopt;
  // This connection's own insert; see insertCategory.
  return sqlite3_last_insert_rowid(m_db);
}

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

bool LibraryDb::setZishutongji(Id bookId, Id zhangjieId, std::int64_t count) {
  return run("UPDATE book_zhangjie SET zishutongji = ?3 WHERE zhangjieid = ?2 AND bookid = ?1", bookId,
             zhangjieId, count);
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
