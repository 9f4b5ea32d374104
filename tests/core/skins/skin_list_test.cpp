#include <gtest/gtest.h>

#include "skins/skin_list.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace tml::skins {
namespace {

TEST(SkinListTest, DownloadNameKeepsTheLastComponentOnly) {
  const struct {
    const char* in;
    const char* want;  // null: refused
  } cases[] = {
      {"blue.skn", "blue.skn"},
      {"../../etc/passwd", "passwd"},
      {"a\\b\\c.skn", "c.skn"},
      {"/abs/x.skn", "x.skn"},
      {"", nullptr},
      {"dir/", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {"a/..", nullptr},
      {"x\\.", nullptr},
      {"a]b", nullptr},
      {"a\"b", nullptr},
      {"line\nbreak", nullptr},
      {"蓝色.skn", "蓝色.skn"},
      {"skin.txt", nullptr},
      {"x/Skin.HTML", nullptr},
      {"DEL.gif", nullptr},
      {"skin.txt.skn", "skin.txt.skn"},
  };
  for (const auto& c : cases) {
    auto got = skinDownloadName(c.in);
    if (c.want) {
      ASSERT_TRUE(got) << c.in;
      EXPECT_EQ(*got, c.want);
    } else {
      EXPECT_FALSE(got) << c.in;
    }
  }
}

TEST(SkinListTest, LineHasTheThirteenPieces) {
  EXPECT_EQ(skinListLine("b.skn", "http://127.0.0.1/p.jpg", "蓝"),
            "<DIV class=item><A href=\"about:blank?[act/uskin][skinname/b.skn]\"><IMG "
            "src=\"http://127.0.0.1/p.jpg\" "
            "title=\"蓝\"></A><SPAN title=\"蓝\"><A href=\"about:blank?[act/sskin][skinname/b.skn]\"><img "
            "src=\"del.gif\"></A>蓝</SPAN></DIV>");
  // Text from the gallery cannot add markup to the local page.
  EXPECT_EQ(skinListLine("b", "x\"><script>", "<b>").find("<script>"), std::string::npos);
}

TEST(SkinListTest, InstallingTwiceLeavesOneLineOnTop) {
  std::string list = installSkinLine("", "a.skn", "pa", "甲");
  list = installSkinLine(list, "b.skn", "pb", "乙");
  list = installSkinLine("\r\n\r\n" + list + "\r\n", "a.skn", "pa2", "甲二");
  EXPECT_EQ(list, skinListLine("a.skn", "pa2", "甲二") + "\r\n" + skinListLine("b.skn", "pb", "乙") + "\r\n");
  // "a.skn" does not match the line of "aa.skn" nor of "a.skn.bak".
  list = installSkinLine(list, "aa.skn", "p", "x");
  list = installSkinLine(list, "a.skn.bak", "p", "y");
  const std::string removed = removeSkinLines(list, "a.skn");
  EXPECT_NE(removed.find("[skinname/aa.skn]"), std::string::npos);
  EXPECT_NE(removed.find("[skinname/a.skn.bak]"), std::string::npos);
  EXPECT_EQ(removed.find("[skinname/a.skn]"), std::string::npos);
}

TEST(SkinListTest, FileIsGbkAndDeletingTheSkinInUseIsRefused) {
  test::TempProgramFolder dir;
  EXPECT_EQ(readSkinList(dir / "skins"), "");
  ASSERT_TRUE(writeSkinList(dir / "skins", installSkinLine("", "a.skn", "p", "蓝色")));
  EXPECT_NE(dir.read("skins/skin.txt").find(text::utf8ToGbk("蓝色")), std::string::npos);
  EXPECT_EQ(readSkinList(dir / "skins"), installSkinLine("", "a.skn", "p", "蓝色"));
  EXPECT_EQ(skinDeleteRefusal("a.skn", "a.skn"), "正在使用中的皮肤不可以删除!");
  EXPECT_EQ(skinDeleteRefusal("a.skn", "b.skn"), "");
  EXPECT_EQ(skinGalleryUrl("http://127.0.0.1:8710/", "1.20"),
            "http://127.0.0.1:8710/tmlf_skin.php?tmlfv=120");
}

}  // namespace
}  // namespace tml::skins
