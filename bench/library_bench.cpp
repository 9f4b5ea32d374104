// Library speed: chapter inserts one commit each, the "最新更新" list out of a
// large library, a book's unread count, and drawing a full bookshelf.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "library/library_db.h"

namespace stdfs = std::filesystem;
using namespace tml::library;

namespace {

// Makes a temporary folder with a "db" subfolder, removes it on destruction, and hands out
// AppPaths rooted there.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (stdfs::temp_directory_path() / "tomeloft-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    stdfs::create_directories(m_path / "db");
  }
  ~BenchFolder() { tml::fs::DeleteDir(m_path); }
  tml::fs::AppPaths paths() const { return tml::fs::AppPaths(m_path); }

 private:
  stdfs::path m_path;
};

// Deletes any previous library file together with its -wal and -shm files, creates a new one and
// connects. Throws runtime_error with the error text on failure.
std::unique_ptr<LibraryDb> freshLibrary(const BenchFolder& folder) {
  const auto file = folder.paths().libraryFile();
  for (const char* suffix : {"", "-wal", "-shm"}) stdfs::remove(file.string() + suffix);
  std::string error;
  if (!createLibraryFile(file, &error)) throw std::runtime_error(error);
  auto db = LibraryDb::connectioncreat(folder.paths(), &error);
  if (!db) throw std::runtime_error(error);
  return db;
}

// SQLite's message is copied before sqlite3_free and then thrown; a null message becomes "?".
void exec(sqlite3* db, const char* sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string why = msg ? msg : "?";
    sqlite3_free(msg);
    throw std::runtime_error(why);
  }
}

// One library of 1,000,000 chapters in 500 books, built once per process in a
// single transaction (building is not what is measured). Book 1 has 20,000
// unread chapters; book 2 has 20,000 of which 1,000 are unread; 1% of all
// chapters are filtered.
struct BigLibrary {
  static constexpr int kBooks = 500;
  static constexpr int kChapters = 1'000'000;
  static constexpr int kLargeBook = 20'000;

  // Members are built in declaration order, so `folder` exists before this body runs. `db` is
  // destroyed before `folder` deletes the files. The temporary connection is reset at once, so the
  // raw handle below is the only one writing.
  BigLibrary() {
    freshLibrary(folder).reset();
    sqlite3* raw = nullptr;
    sqlite3_open(folder.paths().libraryFile().c_str(), &raw);
    // Durability is turned off and everything goes into one transaction, so the million inserts
    // build quickly.
    exec(raw, "PRAGMA synchronous = OFF; BEGIN");
    exec(raw, "INSERT INTO book_type (typename, paix) VALUES ('分类', 1)");
    sqlite3_stmt* book = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO book_list (typeid, bookname, authorname, muluurl, paix) "
                       "VALUES (1, '书' || ?1, '作者', 'http://x.test/' || ?1 || '/', ?1)",
                       -1, &book, nullptr);
    for (int b = 1; b <= kBooks; ++b) {
      sqlite3_bind_int(book, 1, b);
      sqlite3_step(book);
      sqlite3_reset(book);
    }
    sqlite3_finalize(book);
    sqlite3_stmt* ch = nullptr;
    sqlite3_prepare_v2(
        raw,
        "INSERT INTO book_zhangjie (bookid, zhangjiename, fenjuanname, zhangjieurl, paix, "
        "zishutongji, addtime, readstate, shifuxianshi) VALUES (?1, '第' || ?2 || '章', '正文', "
        "'http://x.test/' || ?1 || '/' || ?2 || '.html', ?2, 3000, "
        "datetime('2024-01-01', '+' || ?3 || ' seconds'), ?4, ?5)",
        -1, &ch, nullptr);
    // The division is by 498 books: (1,000,000 − 40,000) / 498 = 1,927 after truncation. The
    // library therefore holds 40,000 + 498 × 1,927 = 999,646 chapters.
    const int rest = (kChapters - 2 * kLargeBook) / (kBooks - 2);
    int n = 0;
    for (int b = 1; b <= kBooks; ++b) {
      const int count = b <= 2 ? kLargeBook : rest;
      for (int i = 1; i <= count; ++i, ++n) {
        // Book 1 matches neither branch, so all its chapters are unread. Book 2 reads up to
        // 19,000. Every other book reads i < 1,917, leaving 11 unread.
        const bool read = b == 2 ? i <= kLargeBook - 1000 : (b > 2 && i < count - 10);
        sqlite3_bind_int(ch, 1, b);
        sqlite3_bind_int(ch, 2, i);
        sqlite3_bind_int(ch, 3, n / 7);  // several chapters share each second
        sqlite3_bind_int(ch, 4, read ? 1 : 0);
        // n counts chapters across all books. Every hundredth one (n = 0, 100, 200, …) gets
        // shifuxianshi 0.
        sqlite3_bind_int(ch, 5, n % 100 == 0 ? 0 : 1);
        sqlite3_step(ch);
        sqlite3_reset(ch);
      }
    }
    sqlite3_finalize(ch);
    // ANALYZE after the commit gives SQLite's query planner statistics for the queries measured.
    exec(raw, "COMMIT; ANALYZE");
    sqlite3_close(raw);
    std::string error;
    db = LibraryDb::connectioncreat(folder.paths(), &error);
    if (!db) throw std::runtime_error(error);
  }

  BenchFolder folder;
  std::unique_ptr<LibraryDb> db;
};

// A function-local static builds the library once per process, on the first benchmark that asks
// for it.
BigLibrary& bigLibrary() {
  static BigLibrary library;
  return library;
}

// Each iteration gets a new library with the timer paused, so only the 10,000 insertChapter calls
// are timed.
void BM_InsertChapters(benchmark::State& state) {
  BenchFolder folder;
  constexpr int kRows = 10'000;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = freshLibrary(folder);
    const Id typeId = db->insertCategory("分类").value();
    const Id bookId = db->insertBook(typeId, "书", "作者", "http://x.test/").value();
    state.ResumeTiming();
    NewChapter c;
    c.bookId = bookId;
    c.fenjuanName = "正文";
    for (int i = 1; i <= kRows; ++i) {
      c.zhangjieName = "第" + std::to_string(i) + "章";
      c.zhangjieUrl = "http://x.test/" + std::to_string(i) + ".html";
      c.paix = i;
      // A failure marks the run as failed, but the loop still goes on through the remaining rows.
      if (!db->insertChapter(c)) state.SkipWithError(db->lastError().c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_InsertChapters)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor under BM_InsertChapters on this machine: a one-page commit into a
// table without indexes, journal WAL, synchronous NORMAL (arg 1) or FULL
// (arg 2). A chapter insert writes six pages (the row, four indexes and the
// AUTOINCREMENT counter).
void BM_CommitFloor(benchmark::State& state) {
  BenchFolder folder;
  constexpr int kRows = 10'000;
  // The argument becomes the synchronous level, 1 or 2. The table is created in the same exec
  // call.
  const std::string pragmas =
      "PRAGMA journal_mode = WAL; PRAGMA synchronous = " + std::to_string(state.range(0)) +
      "; CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT)";
  for (auto _ : state) {
    state.PauseTiming();
    // The database is deleted each iteration; otherwise CREATE TABLE would fail on the existing
    // table and exec would throw.
    const auto file = folder.paths().path("db/floor.db");
    for (const char* suffix : {"", "-wal", "-shm"}) stdfs::remove(file.string() + suffix);
    sqlite3* raw = nullptr;
    sqlite3_open(file.c_str(), &raw);
    exec(raw, pragmas.c_str());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO t (s) VALUES ('第一章')", -1, &st, nullptr);
    state.ResumeTiming();
    for (int i = 0; i < kRows; ++i) {
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(raw));
      sqlite3_reset(st);
    }
    // Finalizing and closing, which may checkpoint the WAL, are left out of the timing.
    state.PauseTiming();
    sqlite3_finalize(st);
    sqlite3_close(raw);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CommitFloor)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LatestChapters(benchmark::State& state) {
  LibraryDb& db = *bigLibrary().db;
  for (auto _ : state) {
    // The library holds far more than 100 chapters, so any row count other than 100 is an error.
    auto rows = db.latestChapters(100);
    if (!rows || rows->size() != 100) state.SkipWithError("wrong result");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_LatestChapters)->Unit(benchmark::kMicrosecond);

// Book 1: all 20,000 unread; book 2: 1,000 of 20,000 unread.
void BM_UnreadCount(benchmark::State& state) {
  LibraryDb& db = *bigLibrary().db;
  // The argument is the book id: 1 or 2.
  const Id bookId = state.range(0);
  for (auto _ : state) {
    auto n = db.unreadCount(bookId);
    if (!n) state.SkipWithError(db.lastError().c_str());
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_UnreadCount)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Sorting a 20,000-chapter book stores the new order in one statement.
void BM_Renumber(benchmark::State& state) {
  LibraryDb& db = *bigLibrary().db;
  std::vector<Id> ids;
  // The ids are taken once, in book 2's current Paix order; each iteration stores that same order
  // again.
  for (const Chapter& c : db.shownChapters(2, ChapterOrder::Paix).value()) ids.push_back(c.zhangjieId);
  for (auto _ : state) {
    if (!db.zjpaixsql(2, ids)) state.SkipWithError(db.lastError().c_str());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(BM_Renumber)->Unit(benchmark::kMillisecond);

// Drawing the bookshelf: 500 books with their unread counts.
void BM_BooksOfCategory(benchmark::State& state) {
  LibraryDb& db = *bigLibrary().db;
  for (auto _ : state) {
    // Every book is in category 1, the only category, so all 500 must come back.
    auto books = db.booksOfCategory(1);
    if (!books || books->size() != BigLibrary::kBooks) state.SkipWithError("wrong result");
    benchmark::DoNotOptimize(books);
  }
}
BENCHMARK(BM_BooksOfCategory)->Unit(benchmark::kMillisecond);

}  // namespace
