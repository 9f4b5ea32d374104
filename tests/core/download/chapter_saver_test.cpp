#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "download/chapter_saver.h"
#include "download_fixture.h"
#include "library/book_files.h"

using namespace tml;

namespace {

struct ChapterSaverTest : ::testing::Test {
  test::LibraryFixture lib;
  library::Id chapterId = 0;

  ChapterSaverTest() {
    library::NewChapter c;
    c.bookId = lib.bookId;
    c.zhangjieName = "第1章";
    chapterId = lib.db->insertChapter(c).value();
  }
  bool folderExists() { return std::filesystem::exists(library::bookFolder(lib.paths, lib.bookId)); }
};

}  // namespace

TEST_F(ChapterSaverTest, StoresWhileTheBookExists) {
  {
    download::ChapterSaver saver(lib.paths, lib.bookId, [](library::Id, std::int64_t) {});
    saver.save(chapterId, test::gbk("正文\r\n"), 2);
    saver.finish();
  }
  EXPECT_EQ(library::readChapterText(lib.paths, lib.bookId, chapterId), "正文\r\n");
  EXPECT_EQ(lib.chapters().at(0).zishutongji, 2);
}

// The queue is bounded by bytes as well as by chapters; chapters larger than
// the bound must still pass one by one instead of waiting for each other.
TEST_F(ChapterSaverTest, ChaptersLargerThanTheQueueBoundAreStoredInTurn) {
  std::vector<library::Id> ids{chapterId};
  for (int i = 2; i <= 3; ++i) {
    library::NewChapter c;
    c.bookId = lib.bookId;
    c.zhangjieName = "第" + std::to_string(i) + "章";
    ids.push_back(lib.db->insertChapter(c).value());
  }
  const std::string big = std::string((20u << 20) - 2, 'x') + "\r\n";
  int stored = 0;
  {
    download::ChapterSaver saver(lib.paths, lib.bookId, [&](library::Id, std::int64_t) { ++stored; });
    for (const library::Id id : ids) saver.save(id, big, 1);
    saver.finish();
  }
  EXPECT_EQ(stored, 3);
  for (const library::Id id : ids)
    EXPECT_EQ(library::readChapterText(lib.paths, lib.bookId, id).size(), big.size());
}

// A stopped download may still finish the chapter it was fetching after the
// user deleted the book: neither its text nor its images bring the deleted
// book's folder back.
TEST_F(ChapterSaverTest, DeletedBookGetsNoFolderBack) {
  for (const bool imagesFirst : {false, true}) {
    SCOPED_TRACE(imagesFirst ? "images stored before the book went" : "text only");
    const library::Id book = lib.addBook("将删", "http://p.q/d/");
    std::optional<download::ChapterSaver> saver;
    saver.emplace(lib.paths, book, [](library::Id, std::int64_t) {});
    if (imagesFirst) {
      std::filesystem::create_directories(library::chapterImageFolder(lib.paths, book, 1));
      lib.dir.write("book/" + std::to_string(book) + "/1/0.png", "png");
    }
    ASSERT_TRUE(lib.db->deleteBook(book));
    library::deleteBookFiles(lib.paths, book);
    if (imagesFirst) {
      // The fetch that was under way stores its images after the deletion.
      lib.dir.write("book/" + std::to_string(book) + "/1/1.png", "png");
    }
    saver->save(1, "晚到的正文\r\n", 5);
    saver.reset();
    EXPECT_FALSE(std::filesystem::exists(library::bookFolder(lib.paths, book)));
  }
  // Other books keep their folders.
  ASSERT_FALSE(library::writeChapterText(lib.paths, lib.bookId, chapterId, "留"));
  {
    download::ChapterSaver idle(lib.paths, lib.bookId, [](library::Id, std::int64_t) {});
  }
  EXPECT_TRUE(folderExists());
}

// A chapter deleted while it was being fetched: its late text and images are
// not kept, and it is not reported as stored.
TEST_F(ChapterSaverTest, DeletedChapterLeavesNoFilesAndIsNotStored) {
  library::NewChapter c;
  c.bookId = lib.bookId;
  c.zhangjieName = "第2章";
  const library::Id gone = lib.db->insertChapter(c).value();
  std::vector<library::Id> stored;
  {
    download::ChapterSaver saver(lib.paths, lib.bookId,
                                 [&](library::Id id, std::int64_t) { stored.push_back(id); });
    ASSERT_TRUE(lib.db->deleteChapter(lib.bookId, gone));
    lib.dir.write("book/" + std::to_string(lib.bookId) + "/" + std::to_string(gone) + "/0.png", "png");
    saver.save(gone, test::gbk("晚到\r\n"), 2);
    saver.save(chapterId, test::gbk("正文\r\n"), 2);
    saver.finish();
  }
  EXPECT_EQ(stored, std::vector<library::Id>{chapterId});
  EXPECT_FALSE(std::filesystem::exists(library::chapterTextPath(lib.paths, lib.bookId, gone)));
  EXPECT_FALSE(std::filesystem::exists(library::chapterImageFolder(lib.paths, lib.bookId, gone)));
  EXPECT_EQ(library::readChapterText(lib.paths, lib.bookId, chapterId), "正文\r\n");
}
