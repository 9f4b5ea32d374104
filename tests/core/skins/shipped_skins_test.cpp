#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "skins/skin_file.h"
#include "skins/skin_list.h"

namespace tml::skins {
namespace {

const std::filesystem::path kSkins = std::filesystem::path(TML_SOURCE_DIR) / "data/skeleton/skins";

bool isShownPicture(const std::string& bytes) {
  return bytes.rfind("GIF8", 0) == 0 || bytes.rfind("\xFF\xD8", 0) == 0 || bytes.rfind("BM", 0) == 0;
}

TEST(ShippedSkinsTest, LoadCompletelyWithPicturesTheWindowCanShow) {
  for (const char* name : {"qingshan.skn", "moye.skn"}) {
    const SkinLoad got = loadSkin(kSkins / name);
    ASSERT_TRUE(got.complete()) << name << ": " << got.error;
    ASSERT_TRUE(got.skin.main) << name;
    EXPECT_FALSE(got.skin.backgrounds.empty()) << name;
    for (const Background& bg : got.skin.backgrounds) {
      if (!bg.picture) continue;
      auto bytes = readPicture(kSkins / name, *bg.picture);
      ASSERT_TRUE(bytes);
      EXPECT_TRUE(isShownPicture(*bytes)) << name;
    }
    for (const Picture& pic : got.skin.pictures) {
      auto bytes = readPicture(kSkins / name, pic.picture);
      ASSERT_TRUE(bytes);
      EXPECT_TRUE(isShownPicture(*bytes)) << name;
    }
  }
}

TEST(ShippedSkinsTest, ListNamesBothSkinsAsTheProgramWritesIt) {
  EXPECT_EQ(readSkinList(kSkins), installSkinLine(installSkinLine("", "moye.skn", "moye.gif", "墨夜"),
                                                  "qingshan.skn", "qingshan.gif", "青山"));
}

}  // namespace
}  // namespace tml::skins
