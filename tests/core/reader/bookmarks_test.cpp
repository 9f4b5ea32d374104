#include <gtest/gtest.h>

#include "core/library/library_fixture.h"
#include "reader/bookmarks.h"
#include "reader/chapter_filters.h"

using namespace tml::reader;
using tml::library::Chapter;
using tml::library::Id;

namespace {

class BookmarkTest : public tml::library::test::LibraryTest {
 protected:
  std::string file() { return folder.read("book/5/bookmark.txt"); }
  void SetUp() override {
    LibraryTest::SetUp();
    std::filesystem::create_directories(folder / "book/5");
  }
};

}  // namespace

TEST(BookmarkFile, ReadsSplitEmptyAndCapitalRecordsAsOneLine) {
  const std::string raw = tml::test::fixture("reader/bookmark.txt");
  EXPECT_EQ(normaliseBookmarks(raw), "<bm>3</bm><BM>12</BM><bm>7</bm>");
  EXPECT_EQ(bookmarkIds(raw), (std::vector<std::string>{"3", "12", "7"}));
  EXPECT_EQ(bookmarkIds(""), std::vector<std::string>{});
}

TEST(BookmarkFile, MenuShowsOnlyChaptersInTheListWithTheirCurrentNames) {
  std::vector<Chapter> list(2);
  list[0].zhangjieId = 7, list[0].zhangjieName = "第七章";
  list[1].zhangjieId = 3, list[1].zhangjieName = "改名后";
  EXPECT_EQ(visibleBookmarks({"3", "12", "7"}, list),
            (std::vector<BookmarkEntry>{{"3", "改名后"}, {"7", "第七章"}}));
}

TEST_F(BookmarkTest, AddingTwiceKeepsOneRecordAndJoinsOldRecordsOnALine) {
  EXPECT_EQ(addBookmark(paths, 5, 4), BookmarkAdd::Added);
  EXPECT_EQ(file(), "<bm>4</bm>\r\n");
  EXPECT_EQ(addBookmark(paths, 5, 4), BookmarkAdd::Present);
  EXPECT_EQ(addBookmark(paths, 5, 9), BookmarkAdd::Added);
  EXPECT_EQ(file(), "<bm>4</bm>\r\n<bm>9</bm>\r\n");
  EXPECT_EQ(addBookmark(paths, 5, 11), BookmarkAdd::Added);
  EXPECT_EQ(file(), "<bm>4</bm><bm>9</bm>\r\n<bm>11</bm>\r\n");
  EXPECT_EQ(readBookmarks(paths, 5), (std::vector<std::string>{"4", "9", "11"}));
}

TEST_F(BookmarkTest, DuplicateTestAndDeletionAreCaseSensitive) {
  folder.write("book/5/bookmark.txt", tml::test::fixture("reader/bookmark.txt"));
  // <BM>12</BM> reads as bookmark 12 but is not the record the program writes.
  EXPECT_EQ(addBookmark(paths, 5, 12), BookmarkAdd::Added);
  EXPECT_EQ(file(), "<bm>3</bm><BM>12</BM><bm>7</bm>\r\n<bm>12</bm>\r\n");
  ASSERT_TRUE(deleteBookmark(paths, 5, "12"));
  EXPECT_EQ(file(), "<bm>3</bm><BM>12</BM><bm>7</bm>\r\n");
  ASSERT_TRUE(deleteBookmark(paths, 5, "3"));
  ASSERT_TRUE(deleteBookmark(paths, 5, "7"));
  EXPECT_EQ(file(), "<BM>12</BM>\r\n");
}

TEST_F(BookmarkTest, DeletingTheLastBookmarkLeavesAnEmptyFile) {
  ASSERT_EQ(addBookmark(paths, 5, 4), BookmarkAdd::Added);
  ASSERT_TRUE(deleteBookmark(paths, 5, "4"));
  EXPECT_TRUE(std::filesystem::exists(folder / "book/5/bookmark.txt"));
  EXPECT_EQ(file(), "");
  EXPECT_TRUE(readBookmarks(paths, 5).empty());
  EXPECT_TRUE(readBookmarks(paths, 99).empty());  // no file at all
}

TEST_F(BookmarkTest, ABookWithoutAFolderGetsOneAndAnUnwritableFileIsReported) {
  // No chapter of book 6 has been downloaded yet.
  EXPECT_EQ(addBookmark(paths, 6, 1), BookmarkAdd::Added);
  EXPECT_EQ(readBookmarks(paths, 6), (std::vector<std::string>{"1"}));
  // book/7 is a file, so no folder can be made there; the caller still
  // shows the entry until the menu is rebuilt.
  folder.write("book/7", "");
  EXPECT_EQ(addBookmark(paths, 7, 1), BookmarkAdd::AddedUnsaved);
}

TEST_F(BookmarkTest, FilteringHidesAndCancellingForgetsTheChapter) {
  const Id book = addBook(1);
  const Id a = addChapter(book, 1), b = addChapter(book, 2), c = addChapter(book, 3);
  folder.write("book/" + std::to_string(book) + "/" + std::to_string(c) + ".txt", "text\r\n");
  ASSERT_TRUE(addFilter(*db, book, c));
  ASSERT_TRUE(addFilter(*db, book, a));
  EXPECT_EQ(shownIds(book), (std::vector<Id>{b}));
  std::vector<Id> filtered;
  for (const auto& ch : filteredChapters(*db, book).value()) filtered.push_back(ch.zhangjieId);
  EXPECT_EQ(filtered, (std::vector<Id>{a, c}));  // by paix
  ASSERT_TRUE(cancelFilter(*db, book, c));
  EXPECT_EQ(filteredChapters(*db, book).value().size(), 1u);
  EXPECT_EQ(shownIds(book), (std::vector<Id>{b}));  // gone from both, not shown again
  EXPECT_FALSE(db->chapter(book, c).value().has_value());
  EXPECT_TRUE(
      std::filesystem::exists(folder / ("book/" + std::to_string(book) + "/" + std::to_string(c) + ".txt")));
}
