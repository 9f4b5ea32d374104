/*
 * Tests moving chapters, categories and books, where each move places the source just before the
 * target. Some tests check the exact paix values a move stores; others replay every ordered pair
 * of moves and compare against a model order. Gapped numbering, hidden chapters, foreign or
 * unknown ids and full renumbering are covered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "library_fixture.h"

using namespace tml::library;
using tml::library::test::LibraryTest;

namespace {

// The displayed order after dragging s onto t: s just before t.
std::vector<Id> movedBefore(std::vector<Id> order, Id s, Id t) {
  // Both s and t must be present. Because s is erased first, the search for t runs on the
  // shortened list, so s lands right before t whether it came from above or below: {1,2,3,4} with
  // s=4, t=2 gives {1,4,2,3}.
  order.erase(std::find(order.begin(), order.end(), s));
  order.insert(std::find(order.begin(), order.end(), t), s);
  return order;
}

// Gapped, as deletions leave them.
const std::int64_t kGappedPaix[] = {2, 3, 5, 8, 9, 14};

}  // namespace

// The numbers the chapter rules give on a dense list 1..9.
TEST_F(LibraryTest, ChapterMoveShiftsTheRangeBetween) {
  struct Case {
    std::int64_t from, before;
    std::map<std::int64_t, std::int64_t> paixAfter;  // old paix -> new paix, others unchanged
  };
  // Trace {7,3}: chapter 7 takes paix 3, and 3..6 each move up by one. Trace {3,7}: chapter 3
  // takes 6, just before 7, and 4..6 each move down by one. Trace {9,1}: all nine chapters change.
  const Case cases[] = {
      {7, 3, {{7, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}},
      {3, 7, {{3, 6}, {4, 3}, {5, 4}, {6, 5}}},
      {1, 2, {{1, 1}}},  // already just before: nothing moves
      {9, 1, {{9, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " before " << c.before);
    // Each case gets its own category and book, so cases never share chapters.
    Id b = addBook(db->insertCategory("分类" + std::to_string(c.from) + std::to_string(c.before)).value());
    std::map<std::int64_t, Id> byPaix;
    for (std::int64_t p = 1; p <= 9; ++p) byPaix[p] = addChapter(b, p);
    ASSERT_TRUE(db->zjmovesql(b, byPaix[c.from], byPaix[c.before])) << db->lastError();
    for (auto [p, id] : byPaix) {
      auto it = c.paixAfter.find(p);
      // Chapters not listed in paixAfter must keep their old paix.
      EXPECT_EQ(db->chapterPaix(b, id).value(), it == c.paixAfter.end() ? p : it->second) << "old paix " << p;
    }
  }
}

// Moves accumulate across the loop, so each expected order is derived from the order the previous
// move left behind.
TEST_F(LibraryTest, EveryChapterMoveOnGappedPaixKeepsTheDisplayedOrder) {
  Id b = addBook(db->insertCategory("分类").value());
  std::vector<Id> ids;
  for (std::int64_t p : kGappedPaix) ids.push_back(addChapter(b, p));
  // With paix 4 it sits between the shown paix 3 and 5, and shownIds must never include it.
  Id hidden = addChapter(b, 4);  // a filtered chapter between shown ones
  ASSERT_TRUE(db->hideChapter(b, hidden));
  for (Id s : ids) {
    for (Id t : ids) {
      if (s == t) continue;
      SCOPED_TRACE(testing::Message() << s << " before " << t);
      auto expected = movedBefore(shownIds(b), s, t);
      ASSERT_TRUE(db->zjmovesql(b, s, t)) << db->lastError();
      EXPECT_EQ(shownIds(b), expected);
    }
  }
  // New chapters still come last.
  Id added = addChapter(b, db->largestChapterPaix(b).value() + 1);
  // After all the moves, a chapter numbered one above the largest paix must still appear last.
  EXPECT_EQ(shownIds(b).back(), added);
}

// A target from another book (b1) or an unknown id (999) makes zjmovesql return false, and book
// a's order must stay as it was.
TEST_F(LibraryTest, ChapterMoveRefusesChaptersOfAnotherBook) {
  Id typeId = db->insertCategory("分类").value();
  Id a = addBook(typeId, "甲");
  Id b = addBook(typeId, "乙");
  Id a1 = addChapter(a, 1);
  Id a2 = addChapter(a, 2);
  Id b1 = addChapter(b, 1);
  EXPECT_FALSE(db->zjmovesql(a, a2, b1));
  EXPECT_FALSE(db->zjmovesql(a, a2, 999));
  EXPECT_EQ(shownIds(a), (std::vector<Id>{a1, a2}));
}

// The five categories take paix 1..5 in insertion order; deleting the two gap categories frees 3
// and 4. A moves to 4, just before C's 5, and B shifts from 2 down to 1.
TEST_F(LibraryTest, CategoryMoveFollowsTheShelfRules) {
  // A (paix 1) onto C (paix 5), B at paix 2: B 1, A 4, C 5.
  Id a = db->insertCategory("A").value();
  Id b = db->insertCategory("B").value();
  Id gap = db->insertCategory("gap1").value();
  Id gap2 = db->insertCategory("gap2").value();
  Id c = db->insertCategory("C").value();
  ASSERT_TRUE(db->deleteCategory(gap));
  ASSERT_TRUE(db->deleteCategory(gap2));
  ASSERT_TRUE(db->moveCategory(a, c));
  EXPECT_EQ(db->categoryPaix(b).value(), 1);
  EXPECT_EQ(db->categoryPaix(a).value(), 4);
  EXPECT_EQ(db->categoryPaix(c).value(), 5);
  // Back up: C onto B gives C B's place and shifts B and A.
  ASSERT_TRUE(db->moveCategory(c, b));
  EXPECT_EQ(db->categoryPaix(c).value(), 1);
  EXPECT_EQ(db->categoryPaix(b).value(), 2);
  EXPECT_EQ(db->categoryPaix(a).value(), 5);
  // A deleted category is not a valid target.
  EXPECT_FALSE(db->moveCategory(a, gap));
}

TEST_F(LibraryTest, EveryCategoryAndBookMoveOnGappedPaixKeepsTheOrder) {
  // Number 1..14, then drop the categories whose paix is not wanted.
  std::vector<Id> cats;
  for (std::int64_t p = 1; p <= 14; ++p) {
    Id id = db->insertCategory("分类" + std::to_string(p)).value();
    // Only categories whose insertion number is in kGappedPaix survive, leaving the same gaps as
    // the chapter test.
    if (std::find(std::begin(kGappedPaix), std::end(kGappedPaix), p) != std::end(kGappedPaix)) {
      cats.push_back(id);
    } else {
      ASSERT_TRUE(db->deleteCategory(id));
    }
  }
  auto categoryOrder = [&] {
    std::vector<Id> out;
    for (const Category& c : db->categories().value()) out.push_back(c.typeId);
    return out;
  };
  for (Id s : cats) {
    for (Id t : cats) {
      if (s == t) continue;
      auto expected = movedBefore(categoryOrder(), s, t);
      ASSERT_TRUE(db->moveCategory(s, t));
      EXPECT_EQ(categoryOrder(), expected) << s << " before " << t;
    }
  }

  // Books: one order over all categories; a move also takes t's category.
  Id t1 = cats[0];
  Id t2 = cats[1];
  std::vector<Id> books;
  // Books alternate between t1 and t2, so book moves constantly cross categories.
  for (int i = 0; i < 6; ++i) books.push_back(addBook(i % 2 ? t2 : t1, "书" + std::to_string(i)));
  // Deleting the third book leaves a gap in book paix.
  ASSERT_TRUE(db->deleteBook(books[2]));
  books.erase(books.begin() + 2);
  // Book paix is a single order across categories, so both categories' books are merged and sorted
  // by paix.
  auto bookOrder = [&] {
    std::vector<std::pair<std::int64_t, Id>> all;
    for (Id t : {t1, t2})
      for (const Book& bk : db->booksOfCategory(t).value()) all.emplace_back(bk.paix, bk.bookId);
    std::sort(all.begin(), all.end());
    std::vector<Id> out;
    for (auto& [p, id] : all) out.push_back(id);
    return out;
  };
  for (Id s : books) {
    for (Id t : books) {
      if (s == t) continue;
      auto expected = movedBefore(bookOrder(), s, t);
      ASSERT_TRUE(db->moveBook(s, t));
      EXPECT_EQ(bookOrder(), expected) << s << " before " << t;
      // A book moved before another book also takes that book's category.
      EXPECT_EQ(db->book(s).value()->typeId, db->book(t).value()->typeId);
    }
  }

  // Onto a category: last of everything, in that category.
  Id first = bookOrder().front();
  // The first book overall must end up last overall and last within t2; an unknown book id (9999)
  // is refused.
  ASSERT_TRUE(db->moveBookToCategory(first, t2));
  EXPECT_EQ(bookOrder().back(), first);
  EXPECT_EQ(db->booksOfCategory(t2).value().back().bookId, first);
  EXPECT_FALSE(db->moveBookToCategory(9999, t2));
}

// zjpaixsql stores paix 1..n for the given ids in list order, here the name order 甲, 乙, 丙; the
// hidden chapter keeps 25, and an empty list is accepted.
TEST_F(LibraryTest, RenumberingStoresTheSortedOrder) {
  Id b = addBook(db->insertCategory("分类").value());
  Id c1 = addChapter(b, 10);
  Id c2 = addChapter(b, 20);
  Id c3 = addChapter(b, 30);
  Id hidden = addChapter(b, 25);
  ASSERT_TRUE(db->hideChapter(b, hidden));
  ASSERT_TRUE(db->updateChapterNames(b, c1, "丙", ""));
  ASSERT_TRUE(db->updateChapterNames(b, c2, "乙", ""));
  ASSERT_TRUE(db->updateChapterNames(b, c3, "甲", ""));
  auto byName = shownIds(b, ChapterOrder::Name);
  ASSERT_TRUE(db->zjpaixsql(b, byName));
  EXPECT_EQ(shownIds(b), byName);
  for (size_t i = 0; i < byName.size(); ++i) EXPECT_EQ(db->chapterPaix(b, byName[i]).value(), i + 1);
  EXPECT_EQ(db->chapterPaix(b, hidden).value(), 25);  // filtered chapters keep theirs
  ASSERT_TRUE(db->zjpaixsql(b, {}));
}
