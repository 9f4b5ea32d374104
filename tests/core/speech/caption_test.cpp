// Speech text preparation, the caption's wrapped lines and its geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/caption_geometry.h"
#include "speech/caption_layout.h"
#include "speech/speech_text.h"

namespace tml::speech {
namespace {

TEST(SpeechText, GetlenxxCountsFullWidthCharactersTwice) {
  struct Case {
    const char* text;
    std::size_t position;
    std::size_t offset;
  };
  const Case cases[] = {
      {"hello world", 7, 7},        // all ASCII: the position itself
      {"天地玄黄宇宙洪荒", 5, 10},  // all Chinese: twice the position
      {"中文ab", 3, 5},             // full-width before half-width
      {"ab中文", 3, 4},             // half-width before full-width
      {"一\r\n二", 3, 4},           // a line break takes its two bytes
      {"短", 9, 2},                 // past the end: the whole text
      {"", 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(getlenxx(c.text, c.position), c.offset) << c.text << " @" << c.position;
}

TEST(SpeechText, CleanUpForSpeech) {
  EXPECT_EQ(speechText("甲\t乙\u3000丙  丁\r\n\r\n\r\n戊\n己\r"), "甲乙丙 丁\r\n戊\r\n己\r\n");
  EXPECT_EQ(speechText(""), "");
  EXPECT_EQ(utf8Slice("ab 中文 cd", 3, 2), "中文");
  EXPECT_EQ(utf8Slice("中文", 1, 5), "文");
  EXPECT_EQ(utf8Slice("中文", 4, 1), "");
}

TEST(CaptionLayout, ChangecaplenCountsTheCharactersAdded) {
  // 24-pixel characters in a 300-pixel label: 13 characters are under 300, the
  // 13th added makes 14 (336), so 12 were added while the text was narrower.
  auto font = [](std::string_view t) { return captionStoreWidth(t) / 13.0 * 24; };
  EXPECT_EQ(changecaplen(font, 300), 12);
  EXPECT_EQ(captionStoreWidthFor(12), 162);
  EXPECT_EQ(changecaplen(font, 10), 0);
  EXPECT_EQ(changecaplen([](std::string_view) { return 0.0; }, 300), 4096);
}

TEST(CaptionLayout, WrapsAsAWordWrappingTextBox) {
  const int fourWide = captionStoreWidthFor(4);
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"一二三四五六七八九", {"一二三四", "五六七八", "九"}},
      {"一二\r\n三四五六七\r\n", {"一二", "三四五六", "七"}},
      {"ab cd efgh", {"ab cd ", "efgh"}},    // breaks after the last space
      {"abcdefghijk", {"abcdefgh", "ijk"}},  // one word wider than the line
      {"一二abcde", {"一二", "abcde"}},      // a word does not split after Chinese
      {"\r\n\r\n一", {"", "", "一"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const CaptionLine& line : wrapCaption(c.text, fourWide)) got.push_back(line.text);
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

TEST(CaptionLayout, TheSpokenWordPicksItsLine) {
  // Lines of four full-width characters: 天地玄黄 / 宇宙洪荒 / 日月 (CR LF) 盈昃.
  const std::string text = "天地玄黄宇宙洪荒日月\r\n盈昃";
  const int width = captionStoreWidthFor(4);
  struct Case {
    std::size_t charPos;
    const char* line;
  };
  const Case cases[] = {{0, "天地玄黄"}, {3, "天地玄黄"}, {4, "宇宙洪荒"}, {9, "日月"},
                        {10, "日月"},    {12, "盈昃"},    {13, "盈昃"},    {99, "盈昃"}};
  for (const Case& c : cases)
    EXPECT_EQ(captionLineAt(text, getlenxx(text, c.charPos), width), c.line) << c.charPos;
}

TEST(CaptionGeometry, WidthAndDragRules) {
  EXPECT_EQ(captionWidth(120), 300);
  EXPECT_EQ(captionWidth(640), 640);
  EXPECT_EQ(captionToolbarLeft(300), 55);
  EXPECT_EQ(captionWidthToStore(true, true, 250), 300);
  EXPECT_FALSE(captionWidthToStore(false, true, 500));
  EXPECT_FALSE(captionWidthToStore(true, false, 500));

  // Toolbar above a 400 × 60 text panel; the screen is 1000 × 800.
  const CaptionRect toolbar{0, 0, 400, 27};
  const CaptionRect text{0, 27, 400, 60};
  struct Case {
    int left, top;
    ToolbarPlace before;
    int wantLeft, wantTop;
    ToolbarPlace after;
  };
  const Case cases[] = {
      {100, 100, ToolbarPlace::Above, 100, 100, ToolbarPlace::Above},
      {-50, 100, ToolbarPlace::Above, 0, 100, ToolbarPlace::Above},
      {900, 100, ToolbarPlace::Above, 600, 100, ToolbarPlace::Above},
      {100, -10, ToolbarPlace::Above, 100, -10, ToolbarPlace::Below},  // toolbar off the top: text stays
      {100, -40, ToolbarPlace::Above, 100, -27, ToolbarPlace::Below},  // text panel stops at the top
      {100, 760, ToolbarPlace::Below, 100, 713, ToolbarPlace::Below},  // text panel stops at the bottom
      {100, 300, ToolbarPlace::Below, 100, 300, ToolbarPlace::Below},  // in the middle nothing flips
  };
  for (const Case& c : cases) {
    CaptionDrag d = dragCaption(c.left, c.top, text, toolbar, 1000, 800, c.before);
    EXPECT_EQ(d.windowLeft, c.wantLeft) << c.left << "," << c.top;
    EXPECT_EQ(d.windowTop, c.wantTop) << c.left << "," << c.top;
    EXPECT_EQ(d.toolbar, c.after) << c.left << "," << c.top;
  }
  // Toolbar below the text panel and reaching the bottom goes above it.
  const CaptionRect textTop{0, 0, 400, 60};
  const CaptionRect toolbarBelow{0, 60, 400, 27};
  EXPECT_EQ(dragCaption(0, 720, textTop, toolbarBelow, 1000, 800, ToolbarPlace::Below).toolbar,
            ToolbarPlace::Above);
  CaptionPosition stored = captionPosition(100, 200, text);
  EXPECT_EQ(stored.left, 100);
  EXPECT_EQ(stored.top, 227);

  EXPECT_FALSE(hideCaptionToolbar(4, false));
  EXPECT_TRUE(hideCaptionToolbar(5, false));
  EXPECT_FALSE(hideCaptionToolbar(9, true));
  EXPECT_TRUE(insideCaption({10, 10, 100, 50}, 110, 60));
  EXPECT_FALSE(insideCaption({10, 10, 100, 50}, 111, 60));
}

}  // namespace
}  // namespace tml::speech
