// Download storing speed without the network: merging a long table of
// contents into an empty book (rule work and inserts, fetch excluded), and
// storing a book's worth of chapter files with their counts.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "download/chapter_list.h"
#include "download/chapter_saver.h"
#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "library/library_db.h"
#include "rules/rule_context.h"
#include "rules/site_rule.h"
#include "text/codec.h"

namespace stdfs = std::filesystem;
using namespace tml;

namespace {

// Makes a new temporary folder with a "db" subfolder for one benchmark and deletes the whole tree
// when the object is destroyed. paths() builds an AppPaths rooted there on every call.
class BenchFolder {
 public:
  BenchFolder() {
    // mkdtemp needs the trailing six X's and rewrites them in place in the string's own buffer, so
    // after a successful call `pattern` holds the name of the folder it created.
    std::string pattern = (stdfs::temp_directory_path() / "tomeloft-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    stdfs::create_directories(m_path / "db");
  }
  // The folder and everything under it is handed to fs::DeleteDir, so files left by the benchmark
  // go with it.
  ~BenchFolder() { fs::DeleteDir(m_path); }
  fs::AppPaths paths() const { return fs::AppPaths(m_path); }

 private:
  stdfs::path m_path;
};

// Owns the library connection together with the id of the one book put into it; bookId stays 0
// until emptyBook sets it.
struct Book {
  std::unique_ptr<library::LibraryDb> db;
  library::Id bookId = 0;
};

// Deletes any previous library file before creating a new one, then adds one category and one
// book. Each iteration therefore starts with no chapters. Throws runtime_error with the library's
// message if creating or connecting fails.
Book emptyBook(const BenchFolder& folder) {
  const auto file = folder.paths().libraryFile();
  // The -wal and -shm files go too, so nothing from the previous iteration's library survives;
  // remove does not throw when a file is absent, as on the first call.
  for (const char* suffix : {"", "-wal", "-shm"}) stdfs::remove(file.string() + suffix);
  std::string error;
  if (!library::createLibraryFile(file, &error)) throw std::runtime_error(error);
  Book book;
  book.db = library::LibraryDb::connectioncreat(folder.paths(), &error);
  if (!book.db) throw std::runtime_error(error);
  const library::Id typeId = book.db->insertCategory("分类").value();
  book.bookId = book.db->insertBook(typeId, "书", "作者", "http://x.test/b/").value();
  return book;
}

// stozj of a 20,000-link page into a book without chapters.
void BM_MergeToc(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  std::string page = "<ul>";
  // Links are numbered from 1; for i = 3 the item is <li><a href='3.html'>第3章 风起</a></li>.
  for (int i = 1; i <= links; ++i) {
    const std::string n = std::to_string(i);
    page += "<li><a href='" + n + ".html'>第" + n + "章 风起</a></li>";
  }
  // The page is converted to GBK, as is the rule pattern below, so the merge works on GBK bytes.
  page = text::utf8ToGbk(page + "</ul>");
  rules::SiteRule rule;
  rule.s[2] = text::utf8ToGbk("<a href='(\\d+)\\.html'>([^<]*)</a>");
  rule.s[3] = "$2";
  rule.s[4] = "[webpath]$1.html";
  rules::RuleContext context;
  context.webpath = "http://x.test/b/";
  BenchFolder folder;
  // The book is rebuilt with the timer paused, so only stozj is measured. The check below expects
  // all `links` to be inserted, and that needs a book with no chapters.
  for (auto _ : state) {
    state.PauseTiming();
    Book book = emptyBook(folder);
    state.ResumeTiming();
    auto counts = download::stozj(context, page, book.bookId, rule, *book.db);
    if (!counts || counts->inserted != links) state.SkipWithError("merge failed");
  }
  // One item per link per iteration, so the rate reads as links merged per second; 3 iterations ×
  // 20,000 gives 60,000 items.
  state.SetItemsProcessed(state.iterations() * links);
}
BENCHMARK(BM_MergeToc)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The saver with 2,000 chapters of about 3,000 characters queued as fast as
// it takes them: files, flushes and counts.
void BM_SaveChapters(benchmark::State& state) {
  constexpr int kChapters = 2'000;
  // The text is 1,000 'x' plus four Chinese characters and CRLF, which is 1,010 bytes in GBK. The
  // 1,004 passed to save counts the characters without the line break.
  const std::string bytes = text::utf8ToGbk(std::string(1000, 'x') + std::string("风起云涌") + "\r\n");
  BenchFolder folder;
  for (auto _ : state) {
    state.PauseTiming();
    Book book = emptyBook(folder);
    // Chapter files from the previous iteration are removed, so every save writes a new file.
    fs::DeleteDir(folder.paths().path("book"));
    std::vector<library::Id> ids;
    // The chapter rows are inserted while the timer is paused; their ids are kept in insertion
    // order for the saver.
    for (int i = 1; i <= kChapters; ++i) {
      library::NewChapter c;
      c.bookId = book.bookId;
      c.zhangjieName = "第" + std::to_string(i) + "章";
      c.zhangjieUrl = "http://x.test/b/" + std::to_string(i) + ".html";
      c.paix = i;
      ids.push_back(book.db->insertChapter(c).value());
    }
    state.ResumeTiming();
    int stored = 0;
    {
      // The callback counts stored chapters by reference into `stored`. The block ends the saver's
      // life after finish(), and only then is the count checked.
      download::ChapterSaver saver(folder.paths(), book.bookId, [&](library::Id, std::int64_t) { ++stored; });
      for (library::Id id : ids) saver.save(id, bytes, 1004);
      saver.finish();
    }
    if (stored != kChapters) state.SkipWithError("not every chapter was stored");
  }
  state.SetItemsProcessed(state.iterations() * kChapters);
}
BENCHMARK(BM_SaveChapters)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
