/*
 * Test fixture that gives each test a fresh temporary program folder holding a newly created
 * library file, opened as a LibraryDb. Its helpers add books and chapters, and read back the shown
 * chapter ids in a chosen order, so tests can compare orders directly.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fs/app_paths.h"
#include "library/library_db.h"
#include "support/temp_dir.h"

namespace tml::library::test {

// A temporary program folder with an empty library, opened.
class LibraryTest : public ::testing::Test {
 protected:
  // The library file must exist before connectioncreat opens it; a fatal assertion here stops the
  // test body, so the helpers never run with a null db.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(createLibraryFile(paths.libraryFile(), &error)) << error;
    db = LibraryDb::connectioncreat(paths, &error);
    ASSERT_TRUE(db) << error;
  }

  // When insertion fails, this records a non-fatal failure with the db's error text and returns 0,
  // so the test continues.
  Id addBook(Id typeId, const std::string& name = "书") {
    auto id = db->insertBook(typeId, name, "作者", "http://x.test/" + name + "/");
    EXPECT_TRUE(id) << db->lastError();
    return id.value_or(0);
  }

  // The chapter name is built from paix, for example paix 3 gives "第3章"; the url stays empty
  // unless one is given.
  Id addChapter(Id bookId, std::int64_t paix, const std::string& url = {}) {
    NewChapter c;
    c.bookId = bookId;
    c.zhangjieName = "第" + std::to_string(paix) + "章";
    c.zhangjieUrl = url;
    c.paix = paix;
    auto id = db->insertChapter(c);
    EXPECT_TRUE(id) << db->lastError();
    return id.value_or(0);
  }

  std::vector<Id> shownIds(Id bookId, ChapterOrder order = ChapterOrder::Paix) {
    std::vector<Id> ids;
    // The collected zhangjieId values follow whatever order shownChapters returns for the
    // requested ChapterOrder, which is Paix by default.
    for (const Chapter& c : db->shownChapters(bookId, order).value()) ids.push_back(c.zhangjieId);
    return ids;
  }

  tml::test::TempProgramFolder folder;
  // paths is built from folder, so folder must be declared above it: members are initialized in
  // declaration order.
  fs::AppPaths paths{folder.path()};
  std::unique_ptr<LibraryDb> db;
};

}  // namespace tml::library::test
