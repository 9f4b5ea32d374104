#include <gtest/gtest.h>

#include "core/library/library_fixture.h"
#include "editing/chapter_attributes.h"
#include "editing/chapter_editor.h"
#include "editing/import_file.h"
#include "text/codec.h"

using namespace tml::editing;
using tml::library::Id;

namespace {

class EditingTest : public tml::library::test::LibraryTest {
 protected:
  std::string chapterFile(Id book, Id zid) {
    return folder.read("book/" + std::to_string(book) + "/" + std::to_string(zid) + ".txt");
  }
  std::vector<std::int64_t> paixOf(Id book, const std::vector<Id>& ids) {
    std::vector<std::int64_t> out;
    for (Id id : ids) out.push_back(db->chapterPaix(book, id).value().value_or(-1));
    return out;
  }
};

}  // namespace

TEST_F(EditingTest, SavingStoresTheFileAndItsNewCount) {
  const Id book = addBook(1), zid = addChapter(book, 1);
  const auto saved = saveChapterEdit(paths, db.get(), book, zid, "第一行\n第二行 ab");
  EXPECT_TRUE(saved.written);
  EXPECT_EQ(saved.count, 8);
  EXPECT_TRUE(saved.countStored);
  EXPECT_EQ(db->chapter(book, zid).value()->zishutongji, 8);
  EXPECT_EQ(chapterFile(book, zid), tml::text::utf8ToGbk("第一行\r\n第二行 ab\r\n"));
  // Another pane: the file only.
  EXPECT_EQ(saveChapterEdit(paths, nullptr, book, zid, "甲").countStored, false);
  EXPECT_EQ(db->chapter(book, zid).value()->zishutongji, 8);
}

TEST_F(EditingTest, AFailedWriteStoresNothing) {
  const Id book = addBook(1), zid = addChapter(book, 1);
  // A folder in the way of the book's folder makes the write fail.
  folder.write("book/" + std::to_string(book), "not a folder");
  const auto saved = saveChapterEdit(paths, db.get(), book, zid, "甲乙");
  EXPECT_FALSE(saved.written);
  EXPECT_EQ(db->chapter(book, zid).value()->zishutongji, 0);
}

TEST_F(EditingTest, InsertTakesTheSelectedPlaceAndMovesTheRestDown) {
  const Id book = addBook(1);
  std::vector<Id> ids;
  for (int i = 1; i <= 5; ++i) ids.push_back(addChapter(book, i));
  const auto r =
      saveChapterAttributes(*db, AttributesMode::Insert, book, ids[2], {"插曲", "卷二", "http://x.test/9"});
  ASSERT_EQ(r.outcome, AttributesOutcome::Saved);
  ASSERT_TRUE(r.added && r.moved);
  EXPECT_EQ(r.added->paix, 3);
  EXPECT_EQ(r.added->fenjuanName, "卷二");
  EXPECT_EQ(paixOf(book, ids), (std::vector<std::int64_t>{1, 2, 4, 5, 6}));
  EXPECT_EQ(shownIds(book), (std::vector<Id>{ids[0], ids[1], r.added->zhangjieId, ids[2], ids[3], ids[4]}));
}

TEST_F(EditingTest, AddModifyAndRefusals) {
  const Id book = addBook(1);
  auto added = saveChapterAttributes(*db, AttributesMode::Add, book, std::nullopt, {"序章", "", ""});
  ASSERT_EQ(added.outcome, AttributesOutcome::Saved);
  EXPECT_EQ(added.added->paix, 1);  // a book without chapters
  EXPECT_EQ(added.added->zishutongji, 0);
  EXPECT_EQ(added.added->readState, 0);

  const Id zid = added.added->zhangjieId;
  ASSERT_EQ(saveChapterAttributes(*db, AttributesMode::Modify, book, zid, {"新名", "卷一", "http://x.test/1"})
                .outcome,
            AttributesOutcome::Saved);
  const auto row = db->chapter(book, zid).value().value();
  EXPECT_EQ(row.zhangjieName, "新名");
  EXPECT_EQ(row.fenjuanName, "卷一");
  EXPECT_EQ(row.zhangjieUrl, "http://x.test/1");

  for (auto mode : {AttributesMode::Add, AttributesMode::Insert, AttributesMode::Modify}) {
    EXPECT_EQ(saveChapterAttributes(*db, mode, book, zid, {"", "卷", "u"}).outcome,
              AttributesOutcome::EmptyName);
  }
  // Storing off (a pane that does not edit the library): closes, stores nothing.
  EXPECT_EQ(saveChapterAttributes(*db, AttributesMode::Add, book, std::nullopt, {"x", "", ""}, false).outcome,
            AttributesOutcome::Saved);
  EXPECT_EQ(shownIds(book), (std::vector<Id>{zid}));
  EXPECT_EQ(db->chapter(book, zid).value()->zhangjieName, "新名");
  EXPECT_EQ(modeCaption(AttributesMode::Insert), "插入");
}

TEST(ImportName, CutsAtTheFirstDotUnlessTheNameStartsWithOne) {
  struct Case {
    std::string file, name;
  } cases[] = {
      {"第一章.修订.txt", "第一章"},
      {"/home/u/小说/第二章.txt", "第二章"},
      {".隐藏.txt", ".隐藏.txt"},
      {"无扩展名", "无扩展名"},
      {"a.", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(importedChapterName(c.file), c.name) << c.file;
}

TEST_F(EditingTest, ImportNormalisesLineEndsAndStoresTheCount) {
  const Id book = addBook(1);
  const auto source = std::filesystem::path(TML_FIXTURES_DIR) / "editing" / "第一章.修订.txt";
  const auto added = filetozj(*db, paths, book, source);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->zhangjieName, "第一章");
  EXPECT_EQ(added->paix, 1);
  EXPECT_EQ(added->zhangjieUrl, "");
  const std::string stored = chapterFile(book, added->zhangjieId);
  EXPECT_EQ(tml::text::gbkToUtf8(stored), "第一章 风起\r\n  山雨欲来，价三元。\r\n\r\n末行\r\n");
  EXPECT_EQ(added->zishutongji, 16);

  const auto empty =
      filetozj(*db, paths, book, std::filesystem::path(TML_FIXTURES_DIR) / "editing" / "空文件.txt");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->zhangjieName, "空文件");
  EXPECT_EQ(empty->paix, 2);
  EXPECT_EQ(empty->zishutongji, 0);
  EXPECT_TRUE(std::filesystem::exists(
      folder / ("book/" + std::to_string(book) + "/" + std::to_string(empty->zhangjieId) + ".txt")));
  EXPECT_EQ(chapterFile(book, empty->zhangjieId), "");

  // A book deleted while its file was being read gets nothing, not even its folder back.
  const Id gone = addBook(1);
  ASSERT_TRUE(db->deleteBook(gone));
  EXPECT_FALSE(filetozj(*db, paths, gone, source));
  EXPECT_TRUE(db->shownChapters(gone, tml::library::ChapterOrder::Paix).value().empty());
  EXPECT_FALSE(std::filesystem::exists(folder / ("book/" + std::to_string(gone))));
}
