/*
 * Tests the shelf and chapter-list rules: book captions, which drops the shelf allows, where each
 * row command lands, selection commands and which headers sort. It also tests booktreemove, which
 * applies an allowed drop to the library and reports the kind of move.
 */
#include <gtest/gtest.h>

#include "library/chapter_list_rules.h"
#include "library/shelf_rules.h"
#include "library_fixture.h"

using namespace tml::library;
using tml::library::test::LibraryTest;

// On the shelf, any nonzero count is shown and bold; after a read change the count is always
// shown, but bold only above 0.
TEST(ShelfRules, BookCaptions) {
  struct Case {
    std::int64_t n;
    NodeCaption shelf, afterReadChange;
  };
  const Case cases[] = {
      {0, {"斗破", false}, {"斗破(0)", false}},
      {3, {"斗破(3)", true}, {"斗破(3)", true}},
      // A count that drifted below 0 is still shown, and bold where the
      // shelf shows any count; after a read change only a count above 0 is.
      {-1, {"斗破(-1)", true}, {"斗破(-1)", false}},
  };
  for (const Case& c : cases) {
    auto a = bookCaption("斗破", c.n);
    auto b = bookCaptionAfterReadChange("斗破", c.n);
    EXPECT_EQ(a.text, c.shelf.text);
    EXPECT_EQ(a.bold, c.shelf.bold);
    EXPECT_EQ(b.text, c.afterReadChange.text);
    EXPECT_EQ(b.bold, c.afterReadChange.bold);
  }
}

// Categories may go only onto another category; books may go onto another book or onto a category
// other than their own; root is never a source or a target.
TEST(ShelfRules, DropTargets) {
  using K = ShelfPlaceKind;
  const ShelfPlace root{K::Root, 0, 0};
  const ShelfPlace cat1{K::Category, 1, 0};
  const ShelfPlace cat2{K::Category, 2, 0};
  const ShelfPlace book1{K::Book, 10, 1};  // in category 1
  const ShelfPlace book2{K::Book, 11, 2};  // in category 2
  const ShelfPlace book3{K::Book, 1, 2};   // same id as category 1, in category 2
  struct Case {
    ShelfPlace s, t;
    bool allowed;
  };
  const Case cases[] = {
      {cat1, cat2, true},   {cat1, cat1, false},   {cat1, book1, false}, {cat1, root, false},
      {book1, book2, true}, {book1, book1, false}, {book1, cat1, false}, {book1, cat2, true},
      {book3, cat1, true},  {root, cat1, false},   {book1, root, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shelfDropAllowed(c.s, c.t), c.allowed)
        << static_cast<int>(c.s.kind) << ":" << c.s.id << " onto " << static_cast<int>(c.t.kind) << ":"
        << c.t.id;
  }
}

// b2 placed before b1 also moves b2 into c1, and b1 dropped onto c2 moves b1 there.
TEST_F(LibraryTest, BooktreemoveStoresTheMoveAndSaysWhereTheNodeGoes) {
  using K = ShelfPlaceKind;
  Id c1 = db->insertCategory("一").value();
  Id c2 = db->insertCategory("二").value();
  Id b1 = addBook(c1, "甲");
  Id b2 = addBook(c2, "乙");
  EXPECT_EQ(booktreemove(*db, {K::Category, c2, 0}, {K::Category, c1, 0}), ShelfMove::CategoryBeforeCategory);
  EXPECT_EQ(db->categories().value().front().typeId, c2);
  EXPECT_EQ(booktreemove(*db, {K::Book, b2, c2}, {K::Book, b1, c1}), ShelfMove::BookBeforeBook);
  EXPECT_EQ(db->book(b2).value()->typeId, c1);
  EXPECT_EQ(booktreemove(*db, {K::Book, b1, c1}, {K::Category, c2, 0}), ShelfMove::BookIntoCategory);
  EXPECT_EQ(db->book(b1).value()->typeId, c2);
  // A category dropped onto a book is refused, and so is an unknown book; neither changes anything
  // and both return None.
  EXPECT_EQ(booktreemove(*db, {K::Category, c1, 0}, {K::Book, b1, c2}), ShelfMove::None);
  EXPECT_EQ(booktreemove(*db, {K::Book, 999, c1}, {K::Book, b1, c2}), ShelfMove::None);
}

// Traced from the cases: "noread" finds the first unread row whatever is selected, "next" and
// "last" stop at the ends, and without a usable selection "next" and any unknown word give row 0.
// An unknown word with a selection gives nothing.
TEST(ChapterListRules, Getzjlt) {
  const std::vector<bool> rows = {false, true, false, true};  // unread flags
  struct Case {
    std::optional<std::size_t> selected;
    const char* where;
    std::optional<std::size_t> row;
  };
  const Case cases[] = {
      {2, "first", 0},
      {2, "end", 3},
      {std::nullopt, "noread", 1},
      {3, "noread", 1},
      {1, "next", 2},
      {3, "next", 3},
      {1, "last", 0},
      {0, "last", 0},
      {std::nullopt, "next", 0},
      {std::nullopt, "whatever", 0},
      {9, "next", 0},  // a selection past the end counts as none
      {2, "whatever", std::nullopt},
  };
  for (const Case& c : cases) {
    // The failure message prints 99 when there is no selection.
    EXPECT_EQ(getzjlt(rows, c.selected, c.where), c.row) << c.where << " from " << c.selected.value_or(99);
  }
  EXPECT_EQ(getzjlt({}, std::nullopt, "first"), std::nullopt);
  EXPECT_EQ(getzjlt({false, false}, 0, "noread"), std::nullopt);
}

// selectAbove keeps rows up to and including the first selected and clears the rest, so row 4
// drops out; with nothing selected it changes nothing.
TEST(ChapterListRules, SelectionCommands) {
  const Selection sel{false, false, true, false, true};
  EXPECT_EQ(invertSelection(sel), (Selection{true, true, false, true, false}));
  EXPECT_EQ(selectAbove(sel), (Selection{true, true, true, false, false}));
  EXPECT_EQ(selectAbove(Selection(3, false)), Selection(3, false));
  const std::vector<bool> read{true, false, false, true, false};
  // Rows whose read flag equals the given value are added to the existing selection: read rows 0
  // and 3 give {T,F,T,T,T}.
  EXPECT_EQ(addRowsByReadState(sel, read, true), (Selection{true, false, true, true, true}));
  EXPECT_EQ(addRowsByReadState(sel, read, false), (Selection{false, true, true, false, true}));
  const std::vector<std::string> vols{"一", "二", "二", "三", "一"};
  // Row 0 shares row 4's volume yet stays unselected; only row 1, which shares row 2's volume 二,
  // is added.
  EXPECT_EQ(addSameVolume(sel, vols), (Selection{false, true, true, false, true}));
}

TEST(ChapterListRules, RowsAboveFirstSelected) {
  // Returns the indices before the first selected row, or nothing when row 0 is selected, nothing
  // is selected, or the list is empty.
  EXPECT_EQ(rowsAboveFirstSelected({false, false, true, false, true}), (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(rowsAboveFirstSelected({true, false}).empty());
  EXPECT_TRUE(rowsAboveFirstSelected({false, false}).empty());
  EXPECT_TRUE(rowsAboveFirstSelected({}).empty());
}

TEST(ChapterListRules, HeaderClicksAsk) {
  struct Case {
    int column;
    const char* question;  // null: the header does nothing
    ChapterOrder order;
  };
  const Case cases[] = {
      {0, "确认按章节名称排序？", ChapterOrder::Name},
      {1, nullptr, {}},
      {2, nullptr, {}},
      {3, "确认按更新时间排序？", ChapterOrder::AddTime},
      {4, "确认按章节地址排序？", ChapterOrder::Url},
  };
  for (const Case& c : cases) {
    auto sort = headerSort(c.column);
    // Columns 1 and 2 give no sort; asserting first means sort is never dereferenced when empty.
    ASSERT_EQ(sort.has_value(), c.question != nullptr) << c.column;
    if (!sort) continue;
    EXPECT_STREQ(sort->question, c.question);
    EXPECT_EQ(sort->order, c.order);
  }
}
