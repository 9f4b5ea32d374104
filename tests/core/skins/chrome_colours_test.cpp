#include <gtest/gtest.h>

#include <filesystem>

#include "skins/chrome_colours.h"

namespace tml::skins {
namespace {

const std::filesystem::path kSkins = std::filesystem::path(TML_SOURCE_DIR) / "data/skeleton/skins";

Skin skinWith(Rgb text, Rgb frame, std::vector<std::pair<Rgb, Rgb>> gradients = {}) {
  Skin s;
  s.main = MainRecord{};
  s.main->textColour = text;
  s.main->frameColour = frame;
  for (auto [from, to] : gradients) {
    Background b;
    b.gradientStart = from;
    b.gradientEnd = to;
    s.backgrounds.push_back(b);
  }
  return s;
}

TEST(ChromeColoursTest, ContrastRatioOfKnownPairs) {
  EXPECT_NEAR(contrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio({0x77, 0x77, 0x77}, {0x77, 0x77, 0x77}), 1.0, 1e-9);
  EXPECT_NEAR(contrastRatio({0xFF, 0xFF, 0xFF}, {0x76, 0x76, 0x76}), 4.54, 0.01);
}

TEST(ChromeColoursTest, TextAlwaysReadsOnThePanel) {
  const struct {
    const char* what;
    Skin skin;
    std::optional<Rgb> panel;  // when the skin's own colour is expected
  } cases[] = {
      // Light text: the darkest of the skin's colours, as it is.
      {"light text, dark gradient",
       skinWith({0xE0, 0xE0, 0xE0}, {0x5C, 0x6B, 0xC0}, {{{0x26, 0x32, 0x38}, {0x37, 0x47, 0x4F}}}),
       Rgb{0x26, 0x32, 0x38}},
      // Only colours close to the text: darkened or lightened until readable.
      {"light text on light colours", skinWith({0xFF, 0xFF, 0xFF}, {0xC8, 0xE6, 0xC9}), std::nullopt},
      {"dark text on dark colours", skinWith({0x10, 0x10, 0x10}, {0x30, 0x30, 0x30}), std::nullopt},
      {"grey text, grey frame", skinWith({0x77, 0x77, 0x77}, {0x77, 0x77, 0x77}), std::nullopt},
      {"black on black", skinWith({0, 0, 0}, {0, 0, 0}), std::nullopt},
      {"white on white", skinWith({255, 255, 255}, {255, 255, 255}), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = chromeColours(c.skin);
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(got->text, c.skin.main->textColour) << c.what;
    EXPECT_EQ(got->frame, c.skin.main->frameColour) << c.what;
    EXPECT_GE(contrastRatio(got->text, got->panel), 4.5) << c.what;
    if (c.panel) {
      EXPECT_EQ(got->panel, *c.panel) << c.what;
    }
  }
  EXPECT_FALSE(chromeColours(Skin{}));  // no main record: the plain look
}

TEST(ChromeColoursTest, ShippedSkinsGetTheirOwnDarkColourUnderTheirLightText) {
  const struct {
    const char* file;
    Rgb panel;
  } cases[] = {{"moye.skn", {0x26, 0x32, 0x38}}, {"qingshan.skn", {0x1B, 0x5E, 0x20}}};
  for (const auto& c : cases) {
    const SkinLoad load = loadSkin(kSkins / c.file);
    const auto got = chromeColours(load.skin);
    ASSERT_TRUE(got) << c.file;
    EXPECT_EQ(got->panel, c.panel) << c.file;
  }
}

}  // namespace
}  // namespace tml::skins
