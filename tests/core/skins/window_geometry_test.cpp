#include <gtest/gtest.h>

#include <climits>

#include "settings/settings_table.h"
#include "skins/window_geometry.h"
#include "skins/window_options.h"
#include "support/temp_dir.h"

namespace tml::skins {
namespace {

TEST(PlaceElementTest, EveryModeOnOneWindow) {
  // top 10, bottom 20, height 30, left 40, right 50, width 60 on 1000 × 700.
  const ElementGeometry g{10, 20, 30, 40, 50, 60};
  const struct {
    int mode;
    Rect want;
  } cases[] = {
      {0, {40, 10, 60, 30}},   {1, {40, 650, 60, 30}},  {2, {890, 10, 60, 30}},
      {3, {890, 650, 60, 30}}, {4, {40, 10, 910, 30}},  {5, {40, 650, 910, 30}},
      {6, {40, 10, 60, 670}},  {7, {890, 10, 60, 670}}, {8, {40, 10, 910, 670}},
  };
  for (const auto& c : cases) {
    auto got = placeElement(c.mode, g, 1000, 700);
    ASSERT_TRUE(got) << c.mode;
    EXPECT_EQ(*got, c.want) << "mode " << c.mode;
  }
  for (int mode : {-1, 9, 100}) EXPECT_FALSE(placeElement(mode, g, 1000, 700)) << mode;
}

TEST(PlaceElementTest, HostileNumbersStayWithinWhatAWindowTakes) {
  const ElementGeometry huge{INT_MAX, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX};
  for (int mode = 0; mode <= 8; ++mode) {
    auto got = placeElement(mode, huge, 1000, 700);
    ASSERT_TRUE(got);
    EXPECT_GE(got->width, 0);
    EXPECT_GE(got->height, 0);
    EXPECT_LE(got->width, kMaxCoordinate);
    EXPECT_GE(got->left, -kMaxCoordinate);
    EXPECT_LE(got->top, kMaxCoordinate);
  }
  // Margins wider than the window: the stretched width is 0, not negative.
  EXPECT_EQ(placeElement(8, {0, 0, 0, 600, 600, 0}, 1000, 700)->width, 0);
}

TEST(WindowGeometryTest, FrameMarginsCentreAndMaximise) {
  const Margins m{20, 30, 8, 9};
  EXPECT_EQ(windowForFrame({100, 200, 800, 600}, m), (Rect{92, 180, 817, 650}));
  EXPECT_EQ(frameInWindow(817, 650, m), (Rect{8, 20, 800, 600}));
  EXPECT_EQ(contentInFrame({8, 20, 800, 600}), (Rect{9, 21, 798, 598}));
  const ScreenArea screen{0, 0, 1921, 1041};
  // (1921 − 800) / 2 = 560, (1041 − 600) / 2 = 220, halves rounded toward zero.
  EXPECT_EQ(centredWindow(800, 600, m, screen), (Rect{552, 200, 817, 650}));
  EXPECT_EQ(maximisedWindow(m, screen), (Rect{-8, -20, 1938, 1091}));
  EXPECT_EQ(centredWindow(800, 600, {}, {1920, 0, 1280, 1000}), (Rect{2160, 200, 800, 600}));
}

TEST(WindowGeometryTest, HitTestOnTheFrameLine) {
  const struct {
    Point p;
    DragMode want;
  } cases[] = {
      {{0, 0}, DragMode::TopLeft},      {{899, 0}, DragMode::TopRight}, {{899, 599}, DragMode::BottomRight},
      {{4, 595}, DragMode::BottomLeft}, {{2, 300}, DragMode::Left},     {{400, 4}, DragMode::Top},
      {{895, 300}, DragMode::Right},    {{400, 598}, DragMode::Bottom}, {{5, 300}, DragMode::None},
      {{400, 300}, DragMode::None},     {{-1, 300}, DragMode::None},    {{900, 300}, DragMode::None},
  };
  for (const auto& c : cases) EXPECT_EQ(frameHitMode(c.p, 900, 600), c.want) << c.p.x << "," << c.p.y;
}

TEST(WindowGeometryTest, DraggingKeepsTheMinimumFrame) {
  const Rect start{100, 100, 900, 600};
  const struct {
    DragMode mode;
    Point cursor;
    Rect want;
  } cases[] = {
      {DragMode::Right, {1000, 0}, {100, 100, 900, 600}},  // 900 wide: allowed
      {DragMode::Right, {899, 0}, {100, 100, 900, 600}},   // 799 wide: that edge stays
      {DragMode::Right, {900, 0}, {100, 100, 800, 600}},
      {DragMode::Left, {201, 0}, {100, 100, 900, 600}},
      {DragMode::Left, {50, 0}, {50, 100, 950, 600}},
      {DragMode::Bottom, {0, 599}, {100, 100, 900, 600}},  // 499 high
      {DragMode::Bottom, {0, 650}, {100, 100, 900, 550}},
      {DragMode::Top, {0, 150}, {100, 150, 900, 550}},
      // A corner moves each of its edges on its own.
      {DragMode::TopLeft, {300, 150}, {100, 150, 900, 550}},
      {DragMode::BottomRight, {1200, 500}, {100, 100, 1100, 600}},
      {DragMode::TopRight, {1100, 90}, {100, 90, 1000, 610}},
      {DragMode::BottomLeft, {0, 800}, {0, 100, 1000, 700}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dragRect(start, c.mode, c.cursor, {}), c.want) << static_cast<int>(c.mode);
  EXPECT_EQ(dragRect(start, DragMode::Move, {500, 400}, {30, 10}), (Rect{470, 390, 900, 600}));
}

TEST(WindowOptionsTest, StoresTheFrameOnlyWhenWritable) {
  test::TempProgramFolder dir;
  settings::SettingsTable table(dir / "config/set.ini", {});
  table.setwritable(false);
  storeFrame(table, {0, 0, 1024, 700});
  EXPECT_EQ(table.text(settings::width), "800");
  storeMaximised(table, false);
  EXPECT_EQ(table.text(settings::fullscreen), "0");  // the value changes, the file does not
  EXPECT_FALSE(std::filesystem::exists(dir / "config/set.ini"));

  table.setwritable(true);
  storeFrame(table, {0, 0, 1024, 700});
  settings::SettingsTable reread(dir / "config/set.ini", {});
  reread.getset();
  EXPECT_EQ(reread.text(settings::width), "1024");
  EXPECT_EQ(reread.text(settings::height), "700");
  EXPECT_EQ(reread.text(settings::fullscreen), "0");
  storeMaximised(table, true);
  reread.getset();
  EXPECT_EQ(reread.text(settings::fullscreen), "1");

  table.setText(settings::width, "abc");
  EXPECT_EQ(restoredWindow(table, {}, {0, 0, 1800, 1000}), (Rect{500, 150, 800, 700}));
}

}  // namespace
}  // namespace tml::skins
