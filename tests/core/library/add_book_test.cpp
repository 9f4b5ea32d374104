/*
 * Exercises addBook and newBookProblem against a fresh LibraryTest database: which trimmed inputs
 * are refused and with which AddBookOutcome, how a duplicate is recognised under each
 * DuplicateCheck, and how CategoryPolicy decides whether a missing category is made or refused.
 * Each case feeds one NewBook first to the pure check and then to addBook, so the two must agree
 * on every input. The closing assertions read rows back through db to see what was really stored,
 * not only what was reported.
 */
#include <gtest/gtest.h>

#include "library/add_book.h"
#include "library_fixture.h"

namespace tml::library::test {
namespace {

using Outcome = AddBookOutcome;

// gtest builds a new fixture for each TEST_F, so every test here starts from LibraryTest's empty
// library.
class AddBookTest : public LibraryTest {};

TEST_F(AddBookTest, InputIsCheckedOnceTrimmed) {
  struct Case {
    NewBook book;
    // Empty means the book is acceptable, and addBook must then report added, through the value_or
    // below.
    std::optional<Outcome> problem;
  } cases[] = {
      {{"星海行", "某人", "http://a.test/b/", "玄幻"}, std::nullopt},
      {{" 星海行 ", "", " HTTPS://a.test/b/\t", "玄幻\r\n"}, std::nullopt},
      {{"", "某人", "http://a.test/b/", "玄幻"}, Outcome::missingName},
      {{"  ", "某人", "http://a.test/b/", "玄幻"}, Outcome::missingName},
      {{"星海行", "某人", "http://a.test/b/", ""}, Outcome::missingCategory},
      {{"星海行", "某人", "   ", "玄幻"}, Outcome::badAddress},
      {{"星海行", "某人", "\r\n", "玄幻"}, Outcome::badAddress},
      {{"星海行", "某人", "a.test/b/", "玄幻"}, Outcome::badAddress},
      {{"星海行", "某人", "ftp://a.test/b/", "玄幻"}, Outcome::badAddress},
      {{"星海行", "某人", "javascript:alert(1)", "玄幻"}, Outcome::badAddress},
  };
  // The second good case pads its fields with spaces, a tab and CR LF and leaves the author empty,
  // so trimming covers all of these and an empty author is allowed. The refused addresses have no
  // scheme, ftp, or javascript, while an uppercase HTTPS is accepted.
  for (const auto& c : cases) {
    // The pure check runs first, so a disagreement shows up apart from addBook's database result;
    // the streamed name and address identify the failing case.
    EXPECT_EQ(newBookProblem(c.book), c.problem) << c.book.bookName << "|" << c.book.muluUrl;
    // With CategoryPolicy::create the first good book makes the category and the second finds it
    // by its trimmed name.
    const AddBookResult r = library::addBook(*db, c.book, CategoryPolicy::create);
    EXPECT_EQ(r.outcome, c.problem.value_or(Outcome::added)) << c.book.bookName << "|" << c.book.muluUrl;
  }
  // Only the two good books went in, trimmed, into one category.
  const auto categories = db->categories().value();
  // Eight books were refused, yet only one category exists, so a refused book never makes its
  // category.
  ASSERT_EQ(categories.size(), 1u);
  const auto books = db->booksOfCategory(categories[0].typeId).value();
  ASSERT_EQ(books.size(), 2u);
  // Index 1 is the second good book, whose padded fields come back trimmed; this relies on
  // booksOfCategory listing the two in the order they were added.
  EXPECT_EQ(books[1].bookName, "星海行");
  // The scheme keeps its uppercase: only surrounding whitespace is removed and the stored text is
  // not lowered.
  EXPECT_EQ(books[1].muluUrl, "HTTPS://a.test/b/");
  EXPECT_EQ(categories[0].typeName, "玄幻");
}

TEST_F(AddBookTest, DuplicatesAndCategoriesFollowOneRule) {
  const NewBook book{"Star Sea", "Li", "http://a.test/b/", "Fantasy"};
  const AddBookResult first = library::addBook(*db, book, CategoryPolicy::create);
  ASSERT_EQ(first.outcome, Outcome::added);
  // categoryCreated is true only on the insert that made the category; the later matches below
  // must report false.
  EXPECT_TRUE(first.categoryCreated);

  struct Case {
    const char* what;
    NewBook book;
    CategoryPolicy policy;
    DuplicateCheck duplicates;
    Outcome outcome;
    // When true, the result must carry first.typeId and report no new category.
    bool sameCategory;
  } cases[] = {
      // Names compare without regard to ASCII case, addresses exactly, both trimmed.
      {"same book",
       {" star sea ", "LI", "http://a.test/b/ ", "fantasy"},
       CategoryPolicy::create,
       DuplicateCheck::refuse,
       Outcome::duplicate,
       false},
      {"other address",
       {"Star Sea", "Li", "http://a.test/B/", "FANTASY"},
       CategoryPolicy::create,
       DuplicateCheck::refuse,
       Outcome::added,
       true},
      {"duplicates allowed",
       {"Star Sea", "Li", "http://a.test/b/", " Fantasy "},
       CategoryPolicy::existingOnly,
       DuplicateCheck::allow,
       Outcome::added,
       true},
      {"no such category",
       {"Other", "Li", "http://a.test/c/", "History"},
       CategoryPolicy::existingOnly,
       DuplicateCheck::refuse,
       Outcome::noCategory,
       false},
  };
  // Traced: "same book" trims to "star sea", matches "Star Sea" and "LI" matches "Li" without
  // case, and the address matches once its trailing space goes, so it is a duplicate. "/B/"
  // differs from "/b/", so that book is added. DuplicateCheck::allow adds an identical book, and
  // existingOnly refuses "History".
  for (const auto& c : cases) {
    const AddBookResult r = library::addBook(*db, c.book, c.policy, c.duplicates);
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    if (c.sameCategory) {
      EXPECT_EQ(r.typeId, first.typeId) << c.what;
      EXPECT_FALSE(r.categoryCreated) << c.what;
    }
  }
  // Three books share the one category: first, "other address" and "duplicates allowed"; "History"
  // was never created.
  EXPECT_EQ(db->categories().value().size(), 1u);
  EXPECT_EQ(db->booksOfCategory(first.typeId).value().size(), 3u);
}

TEST_F(AddBookTest, TheDownloadTypeIsStored) {
  const AddBookResult r =
      library::addBook(*db, {"书", "", "http://a.test/b/", "类", DownType::finished}, CategoryPolicy::create);
  ASSERT_EQ(r.outcome, Outcome::added);
  // DownType::finished is stored as the integer 1 in the row's downType.
  EXPECT_EQ(db->book(r.bookId).value()->downType, 1);
}

}  // namespace
}  // namespace tml::library::test
