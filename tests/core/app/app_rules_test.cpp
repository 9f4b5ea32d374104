#include <gtest/gtest.h>

#include <string>

#include "app/close_policy.h"
#include "app/hotkey.h"
#include "app/message_geometry.h"
#include "app/pane_rules.h"
#include "settings/settings_table.h"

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

TEST(CloseDialog, ClosesetFollowsOptionsAndTheTray) {
  struct Case {
    const char* closehide;
    const char* closenoqr;
    bool tray;
    CloseChoice choice;
    bool noAsk;
  };
  const Case cases[] = {
      {"1", "0", true, CloseChoice::HideToTray, false},
      // Without a tray nothing but the boss key would bring a hidden window back.
      {"1", "0", false, CloseChoice::Minimise, false},
      {"1", "1", false, CloseChoice::Minimise, true},
      {"0", "1", true, CloseChoice::Quit, true},
      {"0", "1", false, CloseChoice::Quit, true},
      {"", "yes", true, CloseChoice::Quit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.closehide) + "/" + c.closenoqr + (c.tray ? " tray" : " no tray"));
    // The options as the table reads them.
    const bool hide = tml::settings::flagValue(c.closehide);
    const bool noAsk = tml::settings::flagValue(c.closenoqr);
    EXPECT_EQ(closeset(hide, noAsk, c.tray).choice, c.choice);
    EXPECT_EQ(closeset(hide, noAsk, c.tray).noAsk, c.noAsk);
  }
  // Minimising is stored as hiding, so the choice comes back with the tray.
  EXPECT_TRUE(closehideValue(CloseChoice::Minimise));
  EXPECT_TRUE(closehideValue(CloseChoice::HideToTray));
  EXPECT_FALSE(closehideValue(CloseChoice::Quit));
  EXPECT_EQ(keepRunningCaption(true), "最下化到系统托盘(同时隐藏字幕)");
  EXPECT_NE(keepRunningCaption(false).find("最小化"), std::string_view::npos);
  EXPECT_EQ(keepRunningCaption(false).find("托盘"), std::string_view::npos);
}

}  // namespace
}  // namespace tml::app
