#include "library/library_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "fs/app_paths.h"
#include "library/library_db_statement.h"
#include "library/schema_sql.h"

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

// A statement that writes many rows inside a transaction keeps the pages it
// changes in a statement journal, so that it can undo itself alone when it
// fails. Past 64 KiB SQLite moves that journal into a temporary file; a merge,
// which writes 64 chapters to a statement, would write a few hundred KiB
// there per statement for nothing. Up to 4 MiB it now stays in memory. Has
// to be set before the first connection, so every opening passes here.
void configureSqlite() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 4 << 20); });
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
  configureSqlite();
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
  // corrupt the file. A chapter's count is set only after its file is on
  // disk, so a lost count leaves the chapter blank, to be fetched again.
  // The page cache may grow to 16 MiB (the default is 2): a merged table of
  // contents of tens of thousands of chapters dirties more pages than that in
  // its one transaction, and a full cache writes pages to the log before the
  // commit, often more than once.
  char* msg = nullptr;
  if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -16384;",
                   nullptr, nullptr, &msg) != SQLITE_OK) {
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

}  // namespace tml::library

// The library file itself: made from the built-in schema.

namespace tml::library {
namespace {

bool syncFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool createLibraryFile(const std::filesystem::path& file, std::string* error) {
  auto failed = [&](std::string why) {
    if (error) *error = file.string() + ": " + std::move(why);
    return false;
  };
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) return failed("already exists");
  // Built beside the target and linked into place, so the library appears
  // complete or not at all and an existing file is never replaced.
  const std::filesystem::path tmp = file.string() + ".new-" + std::to_string(::getpid());
  auto removeTmp = [&] {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::filesystem::remove(tmp.string() + suffix, ec);
  };
  removeTmp();
  sqlite3* db = nullptr;
  configureSqlite();
  int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string why;
  if (rc == SQLITE_OK) {
    // No syncing statement by statement: the finished file is synced once
    // below, before it is linked into place.
    const std::string schema = "PRAGMA synchronous = OFF;\n" + std::string(kSchemaSql);
    char* msg = nullptr;
    rc = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) why = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
  } else {
    why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  }
  // Closing the last connection checkpoints the WAL into the file and removes it.
  if (sqlite3_close(db) != SQLITE_OK && why.empty()) why = "cannot close the new library";
  if (!why.empty()) {
    removeTmp();
    return failed(why);
  }
  if (!syncFile(tmp)) {
    why = std::strerror(errno);
    removeTmp();
    return failed(why);
  }
  if (::link(tmp.c_str(), file.c_str()) != 0) {
    why = std::strerror(errno);
    removeTmp();
    return failed(why);
  }
  removeTmp();
  syncFile(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
  return true;
}

}  // namespace tml::library
