#include <gtest/gtest.h>

#include "app/chapter_rules.h"
#include "app/close_policy.h"
#include "app/hotkey.h"
#include "app/message_geometry.h"
#include "app/pane_rules.h"
#include "app/shelf_rules.h"

namespace tml::app {
namespace {

TEST(TagRule, ButtonsFollowTheirDigits) {
  struct Case {
    int tag;
    bool panes[4];
  } cases[] = {
      {11111, {true, true, true, true}},    {11000, {true, false, false, false}},
      {10111, {false, true, true, true}},   {11001, {true, false, false, true}},
      {10001, {false, false, false, true}}, {10010, {false, false, true, false}},
      {10011, {false, false, true, true}},
  };
  for (const auto& c : cases) {
    for (int pane = 1; pane <= 4; ++pane) {
      EXPECT_EQ(tagVisible(c.tag, showbarCode(pane)), c.panes[pane - 1]) << c.tag << " pane " << pane;
    }
  }
  EXPECT_FALSE(tagVisible(11111, showbarCode(NoPane)));
}

TEST(MessageGeometry, NoticeWidthFollowsGbkLength) {
  // 20 Chinese characters are 40 GBK bytes.
  EXPECT_EQ(gbkLength("当前没有选中小说!"), 17);
  auto n = tsxxGeometry("一二三四五六七八九十一二三四五六七八九十");
  EXPECT_EQ(n.width, 335);
  EXPECT_EQ(n.buttonLeft, 130);
  auto small = tsxxGeometry("四个汉字");
  EXPECT_EQ(small.width, 180);
  EXPECT_EQ(small.buttonLeft, 52);
  // An odd byte count rounds down: 17 bytes -> 8 * 13 + 75.
  EXPECT_EQ(tsxxGeometry("当前没有选中小说!").width, 180);
  EXPECT_EQ(tsxxGeometry(std::string(30, 'a')).width, 15 * 13 + 75);
}

TEST(MessageGeometry, QuestionButtonsAreCentredAndApart) {
  auto q = qrxxGeometry("一二三四五六七八九十");
  EXPECT_EQ(q.width, 260);
  EXPECT_EQ(q.okLeft, 48);
  EXPECT_EQ(q.cancelLeft, 136);
  auto wide = qrxxGeometry("确实要删除当前分类？删除的同时将删除分类下所有小说！");
  EXPECT_EQ(wide.width, 26 * 13 + 80);
  EXPECT_EQ(wide.okLeft, (wide.width - 163) / 2);
  EXPECT_EQ(wide.cancelLeft, wide.okLeft + 88);
}

TEST(HotKeyText, ParsesModifiersAndKeys) {
  struct Case {
    const char* text;
    std::optional<HotKey> want;
  } cases[] = {
      {"Alt+B", HotKey{false, false, true, U'B', 0}},
      {"Ctrl+Alt+7", HotKey{false, true, true, U'7', 0}},
      {"Shift+F11", HotKey{true, false, false, 0, 11}},
      {"Shift+Ctrl+F1", HotKey{true, true, false, 0, 1}},
      {"F12", HotKey{false, false, false, 0, 12}},
      {"Alt+F", HotKey{false, false, true, U'F', 0}},
      {"Alt+x", HotKey{false, false, true, U'X', 0}},
      {"Alt+F13", std::nullopt},
      {"Alt+F0", std::nullopt},
      {"Ctrl+Tab", std::nullopt},
      {"Alt+", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseHotKey(c.text), c.want) << c.text;
}

TEST(CloseDialog, ClosesetFollowsOptions) {
  EXPECT_EQ(closeset("1", "0").choice, CloseChoice::HideToTray);
  EXPECT_FALSE(closeset("1", "0").noAsk);
  EXPECT_EQ(closeset("0", "1").choice, CloseChoice::Quit);
  EXPECT_TRUE(closeset("0", "1").noAsk);
  EXPECT_EQ(closeset("", "yes").choice, CloseChoice::Quit);
  EXPECT_FALSE(closeset("", "yes").noAsk);
  EXPECT_EQ(closehideValue(CloseChoice::Quit), "0");
  EXPECT_EQ(closenoqrValue(true), "1");
}

TEST(ShelfRules, BookLookAndDrops) {
  EXPECT_EQ(bookLook("书", 3).text, "书(3)");
  EXPECT_TRUE(bookLook("书", 3).bold);
  EXPECT_EQ(bookLook("书", 0).text, "书");
  EXPECT_FALSE(bookLook("书", 0).bold);
  EXPECT_EQ(bookLookAfterReadChange("书", 0).text, "书(0)");
  EXPECT_FALSE(bookLookAfterReadChange("书", 0).bold);

  struct Case {
    DropCandidate c;
    bool ok;
  } drops[] = {
      {{1, 1, false, false}, true},   // category before another category
      {{2, 2, false, false}, true},   // book before another book
      {{2, 1, false, false}, true},   // book into another category
      {{2, 1, false, true}, false},   // book onto its own category
      {{1, 2, false, false}, false},  // category onto a book
      {{1, 1, true, false}, false},   // onto itself
      {{1, 0, false, true}, false},   // onto the root
      {{0, 1, false, false}, false},  // the root is never dragged
  };
  for (const auto& d : drops) EXPECT_EQ(canDrop(d.c), d.ok);
}

TEST(ChapterRules, GetzjltWalksTheList) {
  std::vector<bool> unread{false, false, true, true};
  auto u = [&](int i) { return unread[i]; };
  EXPECT_EQ(getzjlt(0, std::nullopt, "first", u), std::nullopt);
  EXPECT_EQ(getzjlt(4, 2, "first", u), 0);
  EXPECT_EQ(getzjlt(4, 0, "end", u), 3);
  EXPECT_EQ(getzjlt(4, 0, "noread", u), 2);
  EXPECT_EQ(getzjlt(4, std::nullopt, "next", u), 0);
  EXPECT_EQ(getzjlt(4, std::nullopt, "bogus", u), 0);
  EXPECT_EQ(getzjlt(4, 1, "next", u), 2);
  EXPECT_EQ(getzjlt(4, 3, "next", u), 3);
  EXPECT_EQ(getzjlt(4, 1, "last", u), 0);
  EXPECT_EQ(getzjlt(4, 0, "last", u), 0);
  EXPECT_EQ(getzjlt(4, 1, "bogus", u), std::nullopt);
  EXPECT_EQ(getzjlt(2, 0, "noread", [](int) { return false; }), std::nullopt);
}

TEST(ChapterRules, SelectionCommands) {
  const Selection sel{false, false, true, false, true};
  EXPECT_EQ(invertSelection(sel), (Selection{true, true, false, true, false}));
  EXPECT_EQ(selectAbove(sel), (Selection{true, true, true, false, false}));
  EXPECT_EQ(selectAbove(Selection(3, false)), Selection(3, false));
  const std::vector<bool> read{true, false, false, true, false};
  EXPECT_EQ(addRowsByReadState(sel, read, true), (Selection{true, false, true, true, true}));
  EXPECT_EQ(addRowsByReadState(sel, read, false), (Selection{false, true, true, false, true}));
  const std::vector<std::string> vols{"一", "二", "二", "三", "一"};
  EXPECT_EQ(addSameVolume(sel, vols), (Selection{false, true, true, false, true}));
  EXPECT_TRUE(rowsAboveFirstSelected(Selection{true, false}).empty());
  EXPECT_EQ(rowsAboveFirstSelected(sel), (std::vector<int>{0, 1}));
  EXPECT_TRUE(rowsAboveFirstSelected(Selection(3, false)).empty());
}

TEST(ChapterRules, HeaderClicksAsk) {
  EXPECT_EQ(headerSort(0)->order, ByName);
  EXPECT_STREQ(headerSort(0)->question, "确认按章节名称排序？");
  EXPECT_EQ(headerSort(3)->order, ByTime);
  EXPECT_EQ(headerSort(4)->order, ByUrl);
  EXPECT_FALSE(headerSort(1));
  EXPECT_FALSE(headerSort(2));
}

}  // namespace
}  // namespace tml::app
