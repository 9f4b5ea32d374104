#include <gtest/gtest.h>

#include "app/pane_rules.h"
#include "editing/chapter_editor.h"

using namespace tml::editing;

TEST(FindNext, SearchesAfterTheSelectionExactlyAndCaseSensitively) {
  const std::string text = "天色已晚，Abc abc 天色";
  const std::size_t second = text.rfind("天色");
  struct Case {
    std::string find;
    std::size_t from;
    std::optional<TextRange> found;
  } cases[] = {
      {"天色", 0, TextRange{0, 6}},
      {"天色", 6, TextRange{second, 6}},           // after the first one's selection
      {"天色", second + 6, std::nullopt},          // after the last occurrence
      {"abc", 0, TextRange{text.find("abc"), 3}},  // "Abc" is not "abc"
      {"ABC", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"天色", text.size() + 5, std::nullopt},  // a stale selection past the end
  };
  for (const auto& c : cases) EXPECT_EQ(findNext(text, c.find, c.from), c.found) << c.find << " @" << c.from;
  EXPECT_EQ(notFoundMessage("天色"), "找不到 '天色'");
}

TEST(Replace, FirstReplacesFromTheStartAndAllScansOnce) {
  EXPECT_EQ(replaceFirst("aXa", "a", "b"), "bXa");
  EXPECT_EQ(replaceFirst("aXa", "Y", "b"), std::nullopt);
  EXPECT_EQ(replaceFirst("aXa", "", "b"), std::nullopt);
  struct Case {
    std::string text, find, with, out;
  } cases[] = {
      {"aXa", "a", "aa", "aaXaa"},  // inserted text is not searched again
      {"aaa", "aa", "b", "ba"},    {"甲乙甲", "甲", "", "乙"},
      {"abc", "", "x", "abc"},  // nothing to find: no endless loop
      {"abc", "z", "x", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(replaceAll(c.text, c.find, c.with), c.out) << c.text << "/" << c.find;
}

TEST(Panes, OnlyLatestAndReadingPanesEditTheLibrary) {
  EXPECT_FALSE(editsLibrary(tml::app::ShelfPane));
  EXPECT_FALSE(editsLibrary(tml::app::RankingsPane));
  EXPECT_TRUE(editsLibrary(tml::app::LatestPane));
  EXPECT_TRUE(editsLibrary(tml::app::ReadingPane));
}
