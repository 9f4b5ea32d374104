// E-book export of a large book against `cat` over the same chapter files.
// The book: 5,000 chapters of about 10 kB of GBK text each (50 MB), written
// once per run into a temporary program folder. Compare the two bytes/second
// figures: the export should keep at least half of cat's throughput.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editing/ebook_epub.h"
#include "editing/ebook_txt.h"
#include "fs/app_paths.h"
#include "library/library_db.h"
#include "text/codec.h"

namespace {

constexpr int kChapters = 5000;
constexpr std::size_t kChapterBytes = 10 * 1024;

struct BigBook {
  BigBook() {
    root = std::filesystem::temp_directory_path() / ("tml_export_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "db");
    std::filesystem::create_directories(root / "book/1");
    tml::fs::AppPaths paths(root);
    if (!tml::library::createLibraryFile(paths.libraryFile())) std::abort();
    // One transaction for the rows: the setup is not what is measured.
    sqlite3* raw = nullptr;
    sqlite3_open(paths.libraryFile().c_str(), &raw);
    sqlite3_exec(raw,
                 "BEGIN; INSERT INTO book_type (typename, paix) VALUES ('分类', 1);"
                 "INSERT INTO book_list (typeid, bookname, authorname, muluurl, paix) "
                 "VALUES (1, '长书', '作者', 'http://127.0.0.1/1/', 1);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO book_zhangjie (bookid, zhangjiename, fenjuanname, zhangjieurl, paix, "
                       "zishutongji) VALUES (1, ?1, ?2, '', ?3, 1)",
                       -1, &st, nullptr);
    const std::string line =
        tml::text::utf8ToGbk("　　夜色深沉，远处的山峦隐没在薄雾之中，只有几点灯火在风里摇晃。\r\n");
    std::string text;
    while (text.size() + line.size() <= kChapterBytes) text += line;
    for (int i = 1; i <= kChapters; ++i) {
      const std::string name = "第" + std::to_string(i) + "章";
      const std::string volume = "第" + std::to_string((i - 1) / 100 + 1) + "卷";
      sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, volume.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, i);
      sqlite3_step(st);
      sqlite3_reset(st);
      std::ofstream(root / "book/1" / (std::to_string(i) + ".txt"), std::ios::binary) << text;
      bytes += text.size();
    }
    sqlite3_finalize(st);
    sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    db = tml::library::LibraryDb::connectioncreat(paths);
    if (!db) std::abort();
  }
  ~BigBook() { std::filesystem::remove_all(root); }

  std::filesystem::path root;
  std::unique_ptr<tml::library::LibraryDb> db;
  std::size_t bytes = 0;
};

BigBook& book() {
  static BigBook b;
  return b;
}

void BM_ExportTxt(benchmark::State& state) {
  auto& b = book();
  tml::fs::AppPaths paths(b.root);
  for (auto _ : state) {
    if (tml::editing::makeebook(*b.db, paths, 1, b.root / "out.txt") !=
        tml::editing::ExportOutcome::Written) {
      state.SkipWithError("export failed");
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * b.bytes));
}
BENCHMARK(BM_ExportTxt)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatChapterFiles(benchmark::State& state) {
  auto& b = book();
  // The same files in the same order, concatenated into one file and flushed
  // to disk as the export does with its file.
  const std::string command =
      "cd '" + b.root.string() +
      "/book/1' && ls -1v | grep '\\.txt$' | xargs cat > ../../cat.txt && sync ../../cat.txt";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * b.bytes));
}
BENCHMARK(BM_CatChapterFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportEpub(benchmark::State& state) {
  auto& b = book();
  tml::fs::AppPaths paths(b.root);
  for (auto _ : state) {
    if (tml::editing::makeebookEpub(*b.db, paths, 1, b.root / "out.epub") !=
        tml::editing::ExportOutcome::Written) {
      state.SkipWithError("export failed");
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * b.bytes));
}
BENCHMARK(BM_ExportEpub)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
