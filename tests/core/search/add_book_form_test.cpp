/*
 * Tests form helpers: blank trimming that leaves full-width spaces, which category a form starts
 * on, and which automatic search a new book triggers.
 */
#include <gtest/gtest.h>

#include "search/add_book_form.h"

using namespace tml::search;

TEST(AddBookForm, TrimKeepsInnerTextAndChineseBytes) {
  EXPECT_EQ(trimBlank("  a b \t"), "a b");
  // Full-width spaces are text, not blanks, as the checks have always read them.
  EXPECT_EQ(trimBlank("\xE3\x80\x80x"), "\xE3\x80\x80x");
  EXPECT_EQ(trimBlank(""), "");
}

// No match or an empty wanted name picks 0, and an empty list gives -1. Matching is byte-exact and
// case-sensitive, and the last of duplicate names wins.
TEST(AddBookForm, CategoryPresetIsFirstThenLastExactMatch) {
  struct Case {
    std::vector<std::string> names;
    const char* wanted;
    int index;
  } cases[] = {
      {{}, "玄幻", -1},
      {{"都市", "玄幻"}, "", 0},
      {{"都市", "玄幻"}, "玄幻", 1},
      {{"都市", "玄幻"}, "科幻", 0},
      {{"abc", "ABC"}, "ABC", 1},
      {{"abc", "ABC"}, "Abc", 0},
      {{"玄幻", "都市", "玄幻"}, "玄幻", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(presetCategoryIndex(c.names, c.wanted), c.index) << c.wanted;
}

// Any address turns the search off; otherwise a name wins over an author.
TEST(AddBookForm, NewbookSearchesOnlyWithoutAnAddress) {
  struct Case {
    const char *name, *author, *url;
    AutoSearch search;
  } cases[] = {
      {"", "", "", AutoSearch::None},
      {"星海行", "", "", AutoSearch::ByName},
      {"星海行", "某人", "", AutoSearch::ByName},
      {"", "某人", "", AutoSearch::ByAuthor},
      {"星海行", "", "http://a.test/b/", AutoSearch::None},
      {"", "某人", "http://a.test/b/", AutoSearch::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(newbookAutoSearch(c.name, c.author, c.url), c.search)
        << c.name << "|" << c.author << "|" << c.url;
}
