// tomeloft-cli book export: the e-book of one book as TXT or EPUB.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "cli_common.h"
#include "commands.h"
#include "editing/ebook_epub.h"
#include "editing/ebook_txt.h"
#include "library/library_db.h"

namespace tml::cli {

namespace {

struct ExportOptions {
  std::string home;
  std::string bookId;
  std::string file;
  bool epub = false;
  bool force = false;
};

// "导出 n/total" on stderr: rewritten in place on a terminal (at most once per
// percent), one line at the end otherwise.
class ExportProgressLine {
 public:
  ExportProgressLine() : m_tty(::isatty(2)) {}
  void operator()(std::size_t done, std::size_t total) {
    const int percent = total ? int(done * 100 / total) : 100;
    if (m_tty && percent != m_percent) {
      std::fprintf(stderr, "\r\033[K导出 %zu/%zu 章", done, total);
      std::fflush(stderr);
    }
    m_percent = percent;
    m_done = done;
    m_total = total;
  }
  void finish() {
    if (m_tty) std::fprintf(stderr, "\r\033[K");
    std::fprintf(stderr, "导出 %zu/%zu 章\n", m_done, m_total);
  }

 private:
  bool m_tty;
  int m_percent = -1;
  std::size_t m_done = 0, m_total = 0;
};

void exportBook(const ExportOptions& o) {
  library::Id bookId = 0;
  auto [end, ec] = std::from_chars(o.bookId.data(), o.bookId.data() + o.bookId.size(), bookId);
  if (ec != std::errc() || end != o.bookId.data() + o.bookId.size() || bookId <= 0) {
    failWith("不是有效的小说编号: " + o.bookId, 2);
  }
  const fs::AppPaths paths = programFolder(o.home);
  auto db = openLibrary(paths, library::LibraryDb::Access::ReadOnly);
  auto book = db->book(bookId);
  if (!book) failReading(*db);
  if (!*book) failWith("没有编号为 " + std::to_string(bookId) + " 的小说", 2);

  const std::filesystem::path target =
      o.epub ? editing::epubFileName(o.file) : editing::ebookFileName(o.file);
  std::error_code fsError;
  if (std::filesystem::exists(target, fsError) && !o.force) {
    failWith("文件已存在: " + target.string() + "（用 --force 覆盖）", 2);
  }
  ExportProgressLine progress;
  const auto report = [&](std::size_t done, std::size_t total) { progress(done, total); };
  const auto outcome = o.epub ? editing::makeebookEpub(*db, paths, bookId, target, report)
                              : editing::makeebook(*db, paths, bookId, target, report);
  progress.finish();
  if (outcome != editing::ExportOutcome::Written) failWith("导出失败: " + target.string());
  std::printf("%s\n", target.string().c_str());
}

}  // namespace

void registerExportCommands(CLI::App& app, const CommandBase& base) {
  auto* book = app.get_subcommand("book");
  auto options = std::make_shared<ExportOptions>();
  auto* command = book->add_subcommand("export", "把一本小说导出为电子书（TXT，或用 --epub 导出 EPUB）");
  command->add_option("ID", options->bookId, "小说编号")->required();
  command->add_option("FILE", options->file, "电子书文件（没有扩展名时补上 .txt 或 .epub）")->required();
  command->add_flag("--epub", options->epub, "导出 EPUB 3");
  command->add_flag("--force", options->force, "覆盖已有的文件");
  command->callback([options, base] {
    options->home = base.home();
    exportBook(*options);
  });
}

}  // namespace tml::cli
