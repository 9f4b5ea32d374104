#include "settings/use_set_plan.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using namespace tml::settings;

TEST(UseSetPlan, ParsesNumbersAsWholeDecimalText) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  } cases[] = {
      {"0", 0},
      {"1024", 1024},
      {"-5", -5},
      {"+7", 7},
      {"007", 7},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12px", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
      {"+-5", std::nullopt},
      {"-", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseSettingNumber(c.text), c.expected) << c.text;
}

TEST(UseSetPlan, WindowSizeFromSettingsCutToTheScreen) {
  tml::test::TempProgramFolder folder;
  SettingsTable t(folder / "config/set.ini", {});
  struct Case {
    const char* width;
    const char* height;
    int expectedW;
    int expectedH;
  } cases[] = {
      {"800", "600", 800, 600},      // screen 1920x1080, layout 640x480
      {"abc", "700", 640, 700},      // not a number: the layout's width
      {"", "-3", 640, 480},          // nothing to show: the layout's size
      {"4000", "2000", 1920, 1080},  // cut to the screen
      {"abc", "abc", 640, 480},
  };
  for (const auto& c : cases) {
    t.setText(width, c.width);
    t.setText(height, c.height);
    UseSetPlan p = planUseset(t, 1920, 1080, 640, 480);
    EXPECT_EQ(p.windowWidth, c.expectedW) << c.width;
    EXPECT_EQ(p.windowHeight, c.expectedH) << c.height;
    EXPECT_EQ(t.text(width), c.width);  // the stored value stays as it was
  }
}

TEST(UseSetPlan, FlagsVolumeAndHotKeys) {
  tml::test::TempProgramFolder folder;
  SettingsTable t(folder / "config/set.ini", {});
  UseSetPlan p = planUseset(t, 1920, 1080, 640, 480);
  EXPECT_EQ(p.autostart, false);
  EXPECT_EQ(p.volume, 100);
  EXPECT_FALSE(p.captionLocked);
  EXPECT_TRUE(p.maximise);
  EXPECT_EQ(p.showKey, "Alt+B");
  EXPECT_EQ(p.capKey, "Alt+C");
  EXPECT_EQ(p.bossKey, "Alt+X");

  t.setText(autostart, "1");
  t.setText(lockcap, "1");
  t.setText(fullscreen, "0");
  t.setText(showkey, "Shift+Ctrl+F11");
  for (auto [text, volume] : std::initializer_list<std::pair<const char*, std::optional<int>>>{
           {"35", 35}, {"loud", std::nullopt}, {"250", 100}, {"-1", 0}}) {
    t.setText(voicevolume, text);
    p = planUseset(t, 1920, 1080, 640, 480);
    EXPECT_EQ(p.volume, volume) << text;
  }
  EXPECT_EQ(p.autostart, true);
  EXPECT_TRUE(p.captionLocked);
  EXPECT_FALSE(p.maximise);
  EXPECT_EQ(p.showKey, "Shift+Ctrl+F11");
}
