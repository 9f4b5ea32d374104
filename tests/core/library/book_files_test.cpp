/*
 * Tests the on-disk side of the library: chapter texts under book/<bookId>/<chapterId>.txt, their
 * replacement through a temporary sibling, and deleting books, chapters and categories together
 * with their folders. A book folder is either removed at once or renamed to an aside name that a
 * FolderRemover deletes on its own thread, and asideBookFolders finds such leftovers by name
 * alone. Each test uses LibraryTest's db, paths and folder and checks both the rows and the files
 * that remain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "library/book_files.h"
#include "library/library_ops.h"
#include "library_fixture.h"
#include "text/readtxt.h"

namespace stdfs = std::filesystem;
using namespace tml::library;
using tml::library::test::LibraryTest;

namespace {

// Counts the direct children of dir, files and folders alike; directory_iterator throws if dir
// cannot be opened.
size_t entries(const stdfs::path& dir) {
  return static_cast<size_t>(std::distance(stdfs::directory_iterator(dir), stdfs::directory_iterator()));
}

}  // namespace

TEST_F(LibraryTest, ChapterTextIsStoredAsGb18030WithCrLf) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string bytes;  // on disk
  };
  // Each bytes value is exactly the file content: the text in GB18030, every line ending, lone LF
  // and lone CR included, written as CR LF, and a final CR LF added only when the text lacks one;
  // empty text stays an empty file.
  const Case cases[] = {
      {"lone LF", "第一行\n二", "\xb5\xda\xd2\xbb\xd0\xd0\r\n\xb6\xfe\r\n"},
      {"lone CR and CR LF", "a\rb\r\nc\r\n", "a\r\nb\r\nc\r\n"},
      {"outside GBK", "\xf0\xa0\x80\x80", "\x95\x32\x82\x36\r\n"},  // U+20000, four bytes
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // writeChapterText's result is false on success and true on failure, as the failure test below
    // shows.
    ASSERT_FALSE(writeChapterText(paths, 7, 42, c.utf8));
    EXPECT_EQ(folder.read("book/7/42.txt"), c.bytes);
    // Reading decodes back to UTF-8 and equals normaliseLines of the input, so the round trip
    // changes only line endings.
    EXPECT_EQ(readChapterText(paths, 7, 42), tml::text::normaliseLines(c.utf8));
  }
  // Replaced in place: no temporary file is left beside it.
  EXPECT_EQ(entries(folder / "book/7"), 1u);
  // A missing chapter file, or a whole missing book folder, reads as empty text rather than
  // failing.
  EXPECT_EQ(readChapterText(paths, 7, 43), "");
  EXPECT_EQ(readChapterText(paths, 8, 1), "");
}

TEST_F(LibraryTest, ChapterTextWriteFailureKeepsTheOldText) {
  ASSERT_FALSE(writeChapterText(paths, 7, 1, "旧"));
  // A folder where the file's temporary sibling cannot be renamed over.
  stdfs::create_directories(folder / "book/7/2.txt/x");
  // With a non-empty folder named 2.txt in the way the rename cannot replace it, so the write
  // fails.
  EXPECT_TRUE(writeChapterText(paths, 7, 2, "新"));
  EXPECT_EQ(readChapterText(paths, 7, 1), "旧\r\n");
  // Two entries, 1.txt and the 2.txt folder: the failed write left no temporary file behind and
  // chapter 1 kept its text.
  EXPECT_EQ(entries(folder / "book/7"), 2u);
  // book/ is a file: the book's folder cannot be made.
  tml::test::TempProgramFolder broken;
  // A separate program folder, so breaking its book/ does not disturb the fixture's folder.
  stdfs::remove_all(broken / "book");
  broken.write("book", "not a folder");
  EXPECT_TRUE(writeChapterText(tml::fs::AppPaths(broken.path()), 1, 1, "x"));
}

TEST_F(LibraryTest, DeletingABookRemovesRowsAndFolderWithImages) {
  Id typeId = db->insertCategory("分类").value();
  Id b = addBook(typeId, "甲");
  Id other = addBook(typeId, "乙");
  Id c1 = addChapter(b, 1);
  Id c2 = addChapter(b, 2);
  Id kept = addChapter(other, 1);
  ASSERT_FALSE(writeChapterText(paths, b, c1, "一"));
  ASSERT_FALSE(writeChapterText(paths, b, c2, "二"));
  ASSERT_FALSE(writeChapterText(paths, other, kept, "别的书"));
  // A chapter's images sit in a folder named after the chapter id, beside its text file; nested
  // folders in it must go as well.
  folder.write("book/" + std::to_string(b) + "/" + std::to_string(c2) + "/1.jpg", "img");
  folder.write("book/" + std::to_string(b) + "/" + std::to_string(c2) + "/sub/2.gif", "img");
  folder.write("book/" + std::to_string(b) + "/bookmark.txt", "书签\r\n");

  // The whole book folder goes, bookmark.txt and image folders included, not only the chapter
  // texts.
  EXPECT_EQ(deleteBookWithFiles(*db, paths, b), BookDeletion::Deleted);
  EXPECT_FALSE(stdfs::exists(bookFolder(paths, b)));
  EXPECT_EQ(db->book(b).value(), std::nullopt);
  EXPECT_EQ(db->chapter(b, c1).value(), std::nullopt);
  // The other book's file and its unread chapter remain, so the deletion reaches one book id only.
  EXPECT_EQ(readChapterText(paths, other, kept), "别的书\r\n");
  EXPECT_EQ(db->unreadCount(other).value(), 1);
}

TEST_F(LibraryTest, DeletingChaptersRemovesTheirFilesAndImages) {
  Id b = addBook(db->insertCategory("分类").value());
  std::vector<Id> ids;
  for (int i = 1; i <= 4; ++i) {
    ids.push_back(addChapter(b, i));
    ASSERT_FALSE(writeChapterText(paths, b, ids.back(), "正文"));
    folder.write("book/" + std::to_string(b) + "/" + std::to_string(ids.back()) + "/1.jpg", "img");
  }
  // zjdelsql deletes chapters 2 to 4 one at a time, each with its text file and image folder.
  for (size_t i = 1; i < ids.size(); ++i) ASSERT_TRUE(zjdelsql(*db, paths, b, ids[i]));
  EXPECT_EQ(shownIds(b), (std::vector<Id>{ids[0]}));
  EXPECT_EQ(db->unreadCount(b).value(), 1);
  // Only the first chapter's text and image folder remain.
  EXPECT_EQ(entries(bookFolder(paths, b)), 2u);
  EXPECT_TRUE(stdfs::exists(chapterImageFolder(paths, b, ids[0])));
  EXPECT_EQ(readChapterText(paths, b, ids[0]), "正文\r\n");
}

TEST_F(LibraryTest, ReadStateChangeReportsWhetherItChanged) {
  Id b = addBook(db->insertCategory("分类").value());
  Id c = addChapter(b, 1);
  struct Step {
    int state;
    bool changed;
  };
  // Setting the same state twice reports false the second time, so the result tells whether the
  // row changed, not whether the call ran.
  for (Step s : {Step{1, true}, Step{1, false}, Step{0, true}, Step{0, false}}) {
    EXPECT_EQ(zjrschange(*db, b, c, s.state).value(), s.changed);
    EXPECT_EQ(db->readState(b, c).value(), s.state);
  }
  EXPECT_EQ(zjrschange(*db, b, 999, 0).value(), false);  // a missing chapter is unread already
}

TEST_F(LibraryTest, ExportListsShownChaptersWithTheirTexts) {
  Id b = addBook(db->insertCategory("分类").value());
  Id c2 = addChapter(b, 2);
  Id c1 = addChapter(b, 1);
  Id hidden = addChapter(b, 3);
  ASSERT_TRUE(db->hideChapter(b, hidden));
  ASSERT_FALSE(writeChapterText(paths, b, c1, "第一章正文"));
  // The list follows paix, not insertion: c1 (paix 1) comes before c2 though added later, the
  // hidden chapter is left out, and a chapter without a file gets empty text.
  auto list = shownChaptersWithTexts(*db, paths, b).value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].chapter.zhangjieId, c1);
  EXPECT_EQ(list[0].text, "第一章正文\r\n");
  EXPECT_EQ(list[1].chapter.zhangjieId, c2);
  EXPECT_EQ(list[1].text, "");
}

TEST_F(LibraryTest, DeletingACategoryDeletesItsBooksFirst) {
  Id doomed = db->insertCategory("删").value();
  Id kept = db->insertCategory("留").value();
  Id b1 = addBook(doomed, "甲");
  Id b2 = addBook(doomed, "乙");
  Id other = addBook(kept, "丙");
  for (Id b : {b1, b2, other}) ASSERT_FALSE(writeChapterText(paths, b, addChapter(b, 1), "正文"));

  std::vector<Id> announced;
  // The callback is called with each book id as that book is deleted; the result lists the same
  // ids in the same order.
  auto result = delebookt(*db, paths, doomed, [&](Id id) { announced.push_back(id); });
  EXPECT_TRUE(result.categoryDeleted);
  EXPECT_EQ(result.deletedBooks, (std::vector<Id>{b1, b2}));
  EXPECT_EQ(announced, result.deletedBooks);
  EXPECT_FALSE(stdfs::exists(bookFolder(paths, b1)));
  EXPECT_FALSE(stdfs::exists(bookFolder(paths, b2)));
  // A deleted book's unread count reads as 0, not as an error.
  EXPECT_EQ(db->unreadCount(b1).value(), 0);
  ASSERT_EQ(db->categories().value().size(), 1u);
  EXPECT_TRUE(stdfs::exists(bookFolder(paths, other)));
  EXPECT_EQ(db->unreadCount(other).value(), 1);
}

TEST_F(LibraryTest, ABookAddedWhileTheCategoryIsDeletedKeepsIt) {
  Id cat = db->insertCategory("删").value();
  Id b1 = addBook(cat, "甲");
  Id late = 0;
  // The callback adds a book to the category while it is being emptied; delebookt does not delete
  // that book and, finding the category not empty, keeps it.
  auto result = delebookt(*db, paths, cat, [&](Id) {
    // Only the first announcement adds a book, so exactly one late book appears.
    if (!late) late = addBook(cat, "后来");
  });
  EXPECT_EQ(result.deletedBooks, std::vector<Id>{b1});
  EXPECT_FALSE(result.categoryDeleted);
  EXPECT_EQ(db->booksOfCategory(cat).value().size(), 1u);
}

TEST_F(LibraryTest, AWindowDeletesBooksWithTheirFoldersSetAsideForItsRemover) {
  Id cat = db->insertCategory("删").value();
  Id b1 = addBook(cat, "甲");
  Id b2 = addBook(cat, "乙");
  for (Id b : {b1, b2}) ASSERT_FALSE(writeChapterText(paths, b, addChapter(b, 1), "正文"));
  // One remover serves both the single-book deletion and the category deletion.
  FolderRemover remover;
  EXPECT_EQ(deleteBookWithFiles(*db, paths, b1, &remover), BookDeletion::Deleted);
  // The book's own folder is gone at once; what was set aside goes on the remover's thread.
  EXPECT_FALSE(stdfs::exists(bookFolder(paths, b1)));
  // An empty callback is accepted.
  auto result = delebookt(*db, paths, cat, {}, &remover);
  EXPECT_EQ(result.deletedBooks, std::vector<Id>{b2});
  EXPECT_TRUE(result.categoryDeleted);
  // wait blocks until the remover has deleted everything handed to it; only then can no aside
  // folder remain.
  remover.wait();
  EXPECT_TRUE(asideBookFolders(paths).empty());
  EXPECT_FALSE(stdfs::exists(bookFolder(paths, b2)));
}

TEST_F(LibraryTest, BookFolderIsSetAsideAtOnceAndRemovedInTheBackground) {
  const std::string big = "book/12/";
  for (int i = 1; i <= 30; ++i) folder.write(big + std::to_string(i) + ".txt", "正文");
  folder.write(big + "7/1.jpg", "img");
  folder.write("book/13/1.txt", "别的书");

  // The book folder is renamed within book/, so it is gone at once while its 31 entries, 30 texts
  // and the 7 image folder, move intact.
  const auto aside = setBookFolderAside(paths, 12);
  EXPECT_FALSE(stdfs::exists(bookFolder(paths, 12)));
  ASSERT_TRUE(stdfs::is_directory(aside));
  EXPECT_EQ(aside.parent_path(), bookFolder(paths, 12).parent_path());
  EXPECT_TRUE(isAsideFolderName(aside.filename().string()));
  EXPECT_EQ(entries(aside), 31u);
  // The same book's folder made again (a late download) goes to another name.
  folder.write(big + "1.txt", "晚到");
  // A second call for the same book picks a new aside name instead of colliding with the first.
  const auto second = setBookFolderAside(paths, 12);
  EXPECT_NE(second, aside);
  EXPECT_TRUE(stdfs::is_directory(second));
  EXPECT_EQ(setBookFolderAside(paths, 99), stdfs::path());  // no folder, nothing to do

  {
    // remove hands each path to the remover's thread and wait blocks until they are deleted; the
    // empty path is passed as well and the two real folders still go.
    FolderRemover remover;
    remover.remove(aside);
    remover.remove(second);
    remover.remove(stdfs::path());
    remover.wait();
    EXPECT_FALSE(stdfs::exists(aside));
    EXPECT_FALSE(stdfs::exists(second));
  }
  // Book 13 is untouched: only the folders handed to the remover are deleted.
  EXPECT_EQ(folder.read("book/13/1.txt"), "别的书");
}

TEST_F(LibraryTest, LeftoverAsideFoldersAreFoundByName) {
  struct Case {
    const char* name;
    bool aside;
  };
  // Only "<digits>.deleted.<digits>" matches: both numbers must be present and all digits, with
  // nothing before or after.
  const Case cases[] = {{"12.deleted.1", true},   {"7.deleted.42", true},   {"12", false},
                        {"bank.html", false},     {"x.deleted.1", false},   {"12.deleted.", false},
                        {".deleted.1", false},    {"12.deleted.1a", false}, {"12.deleted", false},
                        {"12.deleted.1.2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isAsideFolderName(c.name), c.aside);
    std::error_code ec;  // "bank.html" may be the template file already
    // Errors are ignored, so a name already taken by a file keeps that file.
    stdfs::create_directories(folder / "book" / c.name, ec);
  }
  // A matching name that is a file is not reported; only folders count.
  folder.write("book/3.deleted.1", "a file, not a folder");
  std::vector<std::string> found;
  for (const auto& p : asideBookFolders(paths)) found.push_back(p.filename().string());
  // Sorted, so the check does not depend on the order the directory is listed in.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"12.deleted.1", "7.deleted.42"}));
}
