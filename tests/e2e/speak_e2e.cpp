// tomeloft-cli speak as a separate process: a chapter of a laid-out program
// folder read into a WAV file that Python's wave module must accept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "fs/app_paths.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "support/temp_dir.h"

namespace {

using tml::e2e::rows;

// The book and chapter are created directly through the library database, so the test knows their
// ids.
TEST(SpeakE2e, ReadsAChapterIntoAWavFileWordByWord) {
  tml::test::TempDir home;
  tml::test::TempDir work;
  ASSERT_EQ(std::system((std::string(TML_LAYOUT) + " " + TML_SKELETON + " " + home.path().string()).c_str()),
            0);
  const tml::fs::AppPaths paths{home.path()};
  long long bookId = 0, chapterId = 0;
  {
    auto db = tml::library::LibraryDb::connectioncreat(paths);
    ASSERT_TRUE(db);
    auto type = db->insertCategory("分类");
    ASSERT_TRUE(type);
    bookId = db->insertBook(*type, "书", "作者", "http://127.0.0.1/b/").value();
    tml::library::NewChapter c;
    c.bookId = bookId;
    c.zhangjieName = "第一章";
    chapterId = db->insertChapter(c).value();
    // A false result here means the write reported no error.
    ASSERT_FALSE(tml::library::writeChapterText(paths, bookId, chapterId, "天气很好。\r\n我们去散步。"));
  }

  const auto wav = work / "第一章.wav";
  auto run = tml::e2e::runCli({"speak", "--home", home.path().string(), std::to_string(bookId),
                               std::to_string(chapterId), "--wav", wav.string()},
                              work / "cli.err");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Each output row is a millisecond offset and a word. Offsets must never decrease, and the
  // joined words must equal the chapter text without its punctuation and line break.
  std::string words;
  long previous = -1;
  for (const auto& r : rows(run.out)) {
    ASSERT_EQ(r.size(), 2u);
    long ms = std::stol(r[0]);
    EXPECT_GE(ms, previous);
    previous = ms;
    words += r[1];
  }
  EXPECT_EQ(words, "天气很好我们去散步");

  // Python's wave module must accept the file as mono, 16-bit, 22050 Hz audio with more than one
  // second of frames. More than a quarter of its samples must be nonzero, so a silent file fails.
  const std::string check =
      "python3 -c \"import wave,struct,sys\n"
      "w=wave.open(sys.argv[1])\n"
      "assert (w.getnchannels(),w.getsampwidth(),w.getframerate())==(1,2,22050)\n"
      "n=w.getnframes(); assert n>22050\n"
      "s=struct.unpack('<%dh'%n,w.readframes(n)); assert sum(1 for x in s if x)>n//4\" '" +
      wav.string() + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);

  auto missing = tml::e2e::runCli({"speak", "--home", home.path().string(), std::to_string(bookId), "999"},
                                  work / "cli.err");
  // Exit code 2 is expected for a chapter id that does not exist in the book.
  EXPECT_EQ(missing.exitCode, 2);
}

// With --text and no --wav, the rows still come out: one per word, the first at 0 ms.
TEST(SpeakE2e, ReadsATextAtPlaybackPaceWithoutAFile) {
  tml::test::TempDir work;
  auto run = tml::e2e::runCli({"speak", "--text", "你好。"}, work / "cli.err");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto lines = rows(run.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"0", "你"}));
  EXPECT_EQ(lines[1][1], "好");
}

}  // namespace
