// tomeloft-cli book export as a separate process: the TXT e-book byte for
// byte, and the EPUB checked by epubcheck, for a book with volumes, an image,
// a filtered chapter and names with quotes and characters outside GBK.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "e2e_support.h"
#include "fs/app_paths.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace {

// Wraps a string in single quotes for sh and writes each embedded quote as '\'' (close, escaped
// quote, reopen), so a path with spaces or quotes passes as one word.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A library ready for export: a laid-out program folder in home, a scratch folder work for
// outputs, and one book whose id is kept in bookId.
struct ExportBook {
  tml::test::TempDir home;
  tml::test::TempDir work;
  long long bookId = 0;

  ExportBook() {
    // Throws instead of using ASSERT_* because a constructor cannot return early through it; gtest
    // reports the exception as a test failure.
    if (std::system((std::string(TML_LAYOUT) + " " + TML_SKELETON + " " + home.path().string()).c_str()) != 0)
      throw std::runtime_error("layout failed");
    const tml::fs::AppPaths paths{home.path()};
    auto db = tml::library::LibraryDb::connectioncreat(paths);
    if (!db) throw std::runtime_error("no library");
    const auto type = db->insertCategory("分类").value();
    // The book name mixes curly quotes, an emoji and a character beyond the Basic Multilingual
    // Plane.
    bookId = db->insertBook(type, "长夜“引号”😀𠮷", "作者", "http://127.0.0.1/b/").value();
    // Adds a chapter and writes its text only when text is given; a truthy result from
    // writeChapterText is treated as failure. A chapter given no text is left without a text file.
    auto chapter = [&](const std::string& name, const std::string& volume, const std::string& utf8) {
      tml::library::NewChapter c;
      c.bookId = bookId;
      c.zhangjieName = name;
      c.fenjuanName = volume;
      const auto id = db->insertChapter(c).value();
      if (!utf8.empty() && tml::library::writeChapterText(paths, bookId, id, utf8))
        throw std::runtime_error("cannot write a chapter");
      return id;
    };
    chapter("第一章 风起", "第一卷 “上”", "　　天色已晚。\r\n<b>不是标签</b> & \"引\"\r\n");
    const auto second = chapter("第二章 𠮷", "第一卷 “上”", "");
    // The image reference uses backslashes, <book>\<chapter>\0.png, inside the chapter text; the
    // file itself is copied to book/<book>/<chapter>/0.png below.
    const std::string image = std::to_string(bookId) + "\\" + std::to_string(second) + "\\0.png";
    if (tml::library::writeChapterText(paths, bookId, second, "前文\r\n<img src=\"" + image + "\">\r\n"))
      throw std::runtime_error("cannot write a chapter");
    std::filesystem::create_directories(home /
                                        ("book/" + std::to_string(bookId) + "/" + std::to_string(second)));
    std::filesystem::copy_file(
        std::filesystem::path(TML_SOURCE_DIR) / "tests/fixtures/editing/0.png",
        home / ("book/" + std::to_string(bookId) + "/" + std::to_string(second) + "/0.png"));
    // The filtered chapter must be left out of every export; the TXT check below confirms its name
    // never appears.
    const auto hidden = chapter("公告", "", "请假一天\r\n");
    if (!db->hideChapter(bookId, hidden)) throw std::runtime_error("cannot filter");
    // Has neither text nor volume, which shapes the last heading in the TXT.
    chapter("番外", "", "");
  }

  tml::e2e::CliRun exportTo(const std::filesystem::path& file, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{
        "book", "export", "--home", home.path().string(), std::to_string(bookId), file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // Every run writes stderr to the same cli.err, so each result's err holds only that run's
    // output.
    return tml::e2e::runCli(args, work / "cli.err");
  }
};

TEST(ExportE2e, TxtHasTheExactLayoutAndAnExistingFileNeedsForce) {
  ExportBook b;
  // No extension: ".txt" is added, and the path written is printed.
  auto run = b.exportTo(b.work / "长夜");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, (b.work / "长夜.txt").string() + "\n");
  // 3/3 shows that the filtered chapter is not counted among the chapters to export.
  EXPECT_NE(run.err.find("导出 3/3 章"), std::string::npos) << run.err;
  const std::string txt = b.work.read("长夜.txt");
  // Each chapter is written as its volume, a space and its name, then a blank line, the text, and
  // two more blank lines. The expected text goes through the same utf8ToGbk conversion as the
  // file.
  const std::string expected = tml::text::utf8ToGbk(
      "第一卷 “上” 第一章 风起\r\n\r\n　　天色已晚。\r\n<b>不是标签</b> & \"引\"\r\n\r\n\r\n"
      "第一卷 “上” 第二章 𠮷\r\n\r\n前文\r\n");
  EXPECT_TRUE(txt.starts_with(expected)) << txt;
  // The last chapter has no volume, so its heading starts with a space, and since it has no text
  // only blank lines follow it.
  EXPECT_TRUE(txt.ends_with(tml::text::utf8ToGbk("\r\n\r\n\r\n 番外\r\n\r\n\r\n\r\n"))) << txt;
  EXPECT_EQ(txt.find(tml::text::utf8ToGbk("公告")), std::string::npos);

  // An existing file stays as it is without --force and is replaced with it.
  b.work.write("长夜.TXT", "old");
  // The target name differs only in extension case; without --force the run must exit 2 and leave
  // the old file as it was.
  run = b.exportTo(b.work / "长夜.TXT");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("文件已存在"), std::string::npos) << run.err;
  EXPECT_EQ(b.work.read("长夜.TXT"), "old");
  run = b.exportTo(b.work / "长夜.TXT", {"--force"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(b.work.read("长夜.TXT"), txt);

  // A book that is not there and ids that are not numbers.
  for (const char* id : {"999", "1x", "-1"}) {
    auto bad =
        tml::e2e::runCli({"book", "export", "--home", b.home.path().string(), id, (b.work / "y").string()},
                         b.work / "cli.err");
    EXPECT_EQ(bad.exitCode, 2) << id;
  }
  // None of the refused runs left an output file behind.
  EXPECT_FALSE(std::filesystem::exists(b.work / "y.txt"));
}

TEST(ExportE2e, EpubPassesEpubcheck) {
  ExportBook b;
  auto run = b.exportTo(b.work / "长夜", {"--epub"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto file = b.work / "长夜.epub";
  EXPECT_EQ(run.out, file.string() + "\n");
  const std::string archive = b.work.read("长夜.epub");
  // An EPUB is a ZIP archive, and a ZIP starts with the bytes PK.
  ASSERT_TRUE(archive.starts_with("PK"));
  // The chapter's picture travels inside (entry names are stored as they are).
  EXPECT_NE(archive.find(".png"), std::string::npos);
  const std::string log = (b.work / "epubcheck.log").string();
  const std::string command = shellQuote(TML_JAVA) + " -jar " + shellQuote(TML_EPUBCHECK_JAR) + " " +
                              shellQuote(file.string()) + " > " + shellQuote(log) + " 2>&1";
  // epubcheck's output goes to a log that is shown on failure; both a zero exit code and the
  // absence of any ERROR line are required.
  EXPECT_EQ(std::system(command.c_str()), 0) << b.work.read("epubcheck.log");
  EXPECT_EQ(b.work.read("epubcheck.log").find("ERROR"), std::string::npos) << b.work.read("epubcheck.log");
}

}  // namespace
