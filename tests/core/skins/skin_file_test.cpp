#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skins/skin_file.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace tml::skins {
namespace {

std::string le32(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}

class SkinFileTest : public ::testing::Test {
 protected:
  SkinLoad load(const std::string& bytes) {
    m_dir.write("skins/t.skn", bytes);
    return loadSkin(m_dir / "skins/t.skn");
  }
  test::TempProgramFolder m_dir;
};

TEST_F(SkinFileTest, ReadsRecordsAndPicturesWrittenByTheWriter) {
  const std::vector<std::string> pics{"GIF89a-one", "\xFF\xD8jpeg-two"};
  const auto offs = pictureOffsets(pics);
  // Records span lines and mix letter case; a second main record is ignored.
  const std::string desc =
      "蓝色皮肤\r\n[m/20,30,\r\n 8,9,#ffffff,#0A0b0C][M/1,1,1,1,#000000,#000000]"
      "[B/4,#102030,#405060,3,0,0,20,0,0,0,2,0,0]"
      "[b/8,#zz0000,#000000,12,1,2,3,4,5,6,9," +
      std::to_string(offs[1]) +
      ",10]"
      "[P/3,1,0,5,16,0,5,16," +
      std::to_string(offs[0]) + ",10]";
  const SkinLoad got = load(buildSkinFile(desc, pics));
  ASSERT_TRUE(got.complete()) << got.error;
  ASSERT_TRUE(got.skin.main);
  EXPECT_EQ(got.skin.main->topMargin, 20);
  EXPECT_EQ(got.skin.main->bottomMargin, 30);
  EXPECT_EQ(got.skin.main->leftMargin, 8);
  EXPECT_EQ(got.skin.main->rightMargin, 9);
  EXPECT_EQ(got.skin.main->textColour, (Rgb{255, 255, 255}));
  EXPECT_EQ(got.skin.main->frameColour, (Rgb{10, 11, 12}));

  ASSERT_EQ(got.skin.backgrounds.size(), 2u);
  const Background& gradientOnly = got.skin.backgrounds[0];
  EXPECT_EQ(gradientOnly.mode, 4);
  EXPECT_EQ(gradientOnly.gradientStart, (Rgb{0x10, 0x20, 0x30}));
  EXPECT_EQ(gradientOnly.direction, GradientDirection::HorizontalCentre);
  EXPECT_EQ(gradientOnly.geometry.height, 20);
  EXPECT_EQ(gradientOnly.placement, PicturePlacement::Fill);
  EXPECT_FALSE(gradientOnly.picture);  // size "0": the gradient only

  const Background& second = got.skin.backgrounds[1];
  EXPECT_EQ(second.gradientStart, (Rgb{0, 0, 0}));             // an unreadable pair counts as 0
  EXPECT_EQ(second.direction, GradientDirection::DiagonalUp);  // 12 is no direction
  EXPECT_EQ(second.placement, PicturePlacement::Centre);       // 9 is no placement
  EXPECT_EQ((std::vector<int>{second.geometry.top, second.geometry.bottom, second.geometry.height,
                              second.geometry.left, second.geometry.right, second.geometry.width}),
            (std::vector<int>{1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(second.picture);
  EXPECT_EQ(readPicture(m_dir / "skins/t.skn", *second.picture), pics[1]);

  ASSERT_EQ(got.skin.pictures.size(), 1u);
  EXPECT_TRUE(got.skin.pictures[0].stretch);
  EXPECT_EQ(got.skin.pictures[0].mode, 3);
  EXPECT_EQ(readPicture(m_dir / "skins/t.skn", got.skin.pictures[0].picture), pics[0]);
}

TEST_F(SkinFileTest, HostileFilesAreRefusedWithAReason) {
  const std::string body = "[M/1,1,1,1,#000000,#000000]";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", std::string("\x05\x00", 2)},
      {"negative length", le32(-1) + body},
      {"most negative length", le32(INT32_MIN) + body},
      {"length past the end", le32(1000) + body},
      {"huge length", le32(INT32_MAX) + body},
  };
  for (const auto& c : cases) {
    const SkinLoad got = load(c.bytes);
    EXPECT_FALSE(got.complete()) << c.what;
    EXPECT_FALSE(got.skin.main) << c.what;
  }
}

TEST_F(SkinFileTest, ReadingStopsAtTheFirstBadRecordKeepingWhatCameBefore) {
  const std::string pic(16, 'x');
  const std::string good = "[B/0,#000000,#000000,0,0,0,1,0,0,1,0,0,0]";
  const struct {
    const char* what;
    std::string record;
  } cases[] = {
      {"offset past the end", "[B/0,#000000,#000000,0,0,0,1,0,0,1,0,17,1]"},
      {"size past the end", "[B/0,#000000,#000000,0,0,0,1,0,0,1,0,8,9]"},
      {"negative offset", "[B/0,#000000,#000000,0,0,0,1,0,0,1,0,-4,2]"},
      {"negative size", "[B/0,#000000,#000000,0,0,0,1,0,0,1,0,0,-2]"},
      {"huge size", "[B/0,#000000,#000000,0,0,0,1,0,0,1,0,2,2147483647]"},
      {"not a number", "[B/0,#000000,#000000,0,zero,0,1,0,0,1,0,0,0]"},
      {"number too large", "[B/0,#000000,#000000,0,99999999999,0,1,0,0,1,0,0,0]"},
  };
  for (const auto& c : cases) {
    const std::string desc =
        "[M/1,2,3,4,#FFFFFF,#000000]" + good + c.record + good + "[P/0,0,0,0,1,0,0,1,0,16]";
    const SkinLoad got = load(buildSkinFile(desc, {pic}));
    EXPECT_FALSE(got.complete()) << c.what;
    EXPECT_TRUE(got.skin.main) << c.what;
    EXPECT_EQ(got.skin.backgrounds.size(), 1u) << c.what;
    EXPECT_TRUE(got.skin.pictures.empty()) << c.what;  // pictures come after the failed background
  }
  // The whole data area is a valid picture; a record of exactly that size is fine.
  EXPECT_TRUE(load(buildSkinFile("[P/0,0,0,0,1,0,0,1,0,16]", {pic})).complete());
}

TEST(SkinDescriptionTest, RecordsWithTheWrongNumberOfFieldsAreNotRecords) {
  const std::string desc =
      "[M/1,2,3,4,#000000]"            // five fields
      "[B/0,#0,#0,0,0,0,1,0,0,1,0,0]"  // twelve fields
      "[P/0,0,0,0,1,0,0,1,0,0,7]"      // eleven fields
      "[[P/0,0,0,0,1,0,0,1,0,0]"       // a record after a stray bracket still counts
      "[X/1]";
  const SkinLoad got = parseSkinDescription(desc, 4, 4);
  EXPECT_TRUE(got.complete()) << got.error;
  EXPECT_FALSE(got.skin.main);
  EXPECT_TRUE(got.skin.backgrounds.empty());
  EXPECT_EQ(got.skin.pictures.size(), 1u);
}

TEST(SkinDescriptionTest, ManyRecordsInALongTextAreReadInOrder) {
  std::string desc;
  for (int i = 0; i < 5000; ++i)
    desc += "[P/" + std::to_string(i % 9) + ",0,0,0,1,0,0," + std::to_string(i) + ",0,0]";
  const SkinLoad got = parseSkinDescription(desc, 4, 4);
  ASSERT_EQ(got.skin.pictures.size(), 5000u);
  EXPECT_EQ(got.skin.pictures[4999].geometry.width, 4999);

  // Many record starts that never close are passed over in one go, and a
  // record after them still counts.
  std::string starts;
  for (int i = 0; i < 200000; ++i) starts += "[P/";
  for (const std::string& hostile :
       {starts, starts + "]" + "[P/0,0,0,0,1,0,0,7,0,0]", starts + ",1,2]" + "[P/0,0,0,0,1,0,0,7,0,0]"}) {
    const SkinLoad read = parseSkinDescription(hostile, 4, 4);
    EXPECT_EQ(read.skin.pictures.size(), hostile == starts ? 0u : 1u);
  }
}

TEST(SkinColourTest, Pairs) {
  EXPECT_EQ(parseSkinColour("#FF8000"), (Rgb{255, 128, 0}));
  EXPECT_EQ(parseSkinColour("#ff80"), (Rgb{255, 128, 0}));
  EXPECT_EQ(parseSkinColour("#G18000"), (Rgb{0, 128, 0}));
  EXPECT_EQ(parseSkinColour(""), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace tml::skins
