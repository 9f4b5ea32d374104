#include <gtest/gtest.h>

#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "reader/template_editor.h"
#include "support/temp_dir.h"
#include "text/codec.h"

using namespace tml::reader;

namespace {

std::string utf8(std::string_view gbk) { return tml::text::gbkToUtf8(gbk); }

class TemplateEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { folder.write("book/bank.html", tml::test::fixture("reader/bank.html")); }
  std::string file(std::string_view name) {
    return utf8(folder.read(std::string("book/") + std::string(name)));
  }

  tml::test::TempProgramFolder folder;
  tml::fs::AppPaths paths{folder.path()};
};

}  // namespace

TEST(Getpreg, ReturnsTheAskedGroupOfTheFirstMatchOrNothing) {
  const std::string text = "body{a:1;color:red;} body{color:blue;}";
  EXPECT_EQ(getpreg(text, "body{(.*?)color:(.*?)(;|})", 1), "red");
  EXPECT_EQ(getpreg(text, "body{(.*?)color:(.*?)(;|})", 0), "a:1;");
  EXPECT_EQ(getpreg(text, "hr{(.*?)color:(.*?)(;|})", 1), "");
  EXPECT_EQ(getpreg(text, "body{(.*?)color:(.*?)(;|})", 7), "");
  EXPECT_EQ(getpreg(text, "(unclosed", 1), "");
}

TEST(Reppreg, ReplacesTheValueInsideEveryCopyOfTheFirstMatch) {
  const std::string pattern = "body{(.*?)color:(.*?)(;|})";
  // An equal value earlier in the same rule changes too.
  EXPECT_EQ(reppreg("body{background:#FFF;color:#FFF;}", pattern, 1, "#000"),
            "body{background:#000;color:#000;}");
  // Every occurrence of the whole matched text changes, not only the first.
  EXPECT_EQ(reppreg("body{color:red;} x body{color:red;}", pattern, 1, "blue"),
            "body{color:blue;} x body{color:blue;}");
  EXPECT_EQ(reppreg("hr{color:red;}", pattern, 1, "blue"), "hr{color:red;}");
  EXPECT_EQ(reppreg("body{color:;}", pattern, 1, "blue"), "body{color:;}");  // empty value: unchanged
}

TEST_F(TemplateEditorTest, ReadsPxSizesCapitalNamesAndSkipsSplitRules) {
  const auto v = loadTemplateValues(paths);
  EXPECT_EQ(v.backColor, "#FFFFFF");
  EXPECT_EQ(v.bodyFont, "宋体");  // FONT-FAMILY in capitals
  EXPECT_EQ(v.bodySize, "14");    // 14px reads as 14
  EXPECT_EQ(v.bodyColor, "#FFFFFF");
  EXPECT_EQ(v.bodyHeight, "150");
  EXPECT_FALSE(v.bodyBold);
  // The bookname rule is split over two lines: only what stands on the
  // selector's line is found.
  EXPECT_EQ(v.headFont, "黑体");
  EXPECT_EQ(v.headSize, "");
  EXPECT_EQ(v.headColor, "#000000");
  EXPECT_FALSE(v.headBold);
  EXPECT_EQ(v.lineSize, "2");
  EXPECT_EQ(v.lineColor, "#FF9900");
}

TEST_F(TemplateEditorTest, SavehtmlWritesValuesBackWithoutAddingProperties) {
  auto v = loadTemplateValues(paths);
  v.bodySize = "16";
  v.bodyColor = "#0a0b0c";  // written in upper case; the background had the same value
  v.bodyHeight = "200";
  v.bodyBold = true;
  v.headSize = "30";  // the template's split rule: nothing is written
  v.headColor = "#445566";
  v.lineSize = "3";
  ASSERT_TRUE(savehtml(paths, "temp.html", v));
  const std::string html = file("temp.html");
  EXPECT_NE(html.find("body{background:#0A0B0C;FONT-FAMILY:宋体;font-size:16pt;color:#0A0B0C;"
                      "LINE-HEIGHT:200%;font-weight:bold;}\r\n"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find(".bookname{font-family:黑体;\r\nfont-size:20pt;color:#112233;"), std::string::npos)
      << html;
  EXPECT_NE(html.find("hr{height:3pt;color:#FF9900;}"), std::string::npos) << html;
  // The preview never touches the saved template, and reading back gives what was written.
  EXPECT_EQ(file("bank.html"), utf8(tml::test::fixture("reader/bank.html")));
  ASSERT_TRUE(savehtml(paths, "bank.html", v));
  auto back = loadTemplateValues(paths);
  EXPECT_EQ(back.bodySize, "16");
  EXPECT_EQ(back.backColor, "#0A0B0C");
  EXPECT_TRUE(back.bodyBold);
}

TEST_F(TemplateEditorTest, MissingTemplateGivesEmptyValuesAndAnEmptyPreview) {
  std::filesystem::remove(folder / "book/bank.html");
  const auto v = loadTemplateValues(paths);
  EXPECT_EQ(v.bodyFont, "");
  EXPECT_EQ(v.bodyColor, "#000000");
  ASSERT_TRUE(savehtml(paths, "temp.html", defaultTemplateValues()));
  EXPECT_EQ(folder.read("book/temp.html"), "");
}

TEST_F(TemplateEditorTest, DefaultsOnTheShippedTemplateRoundTrip) {
  folder.write("book/bank.html", tml::test::fixture("../../data/skeleton/book/bank.html"));
  const auto defaults = defaultTemplateValues();
  ASSERT_TRUE(savehtml(paths, "bank.html", defaults));
  EXPECT_EQ(loadTemplateValues(paths), defaults);
}

TEST(SavehtmlName, RefusesNamesOutsideTheBookFolder) {
  tml::test::TempProgramFolder folder;
  tml::fs::AppPaths paths{folder.path()};
  for (const char* name : {"", "../x.html", "a/b.html", "..", "/tmp/x.html"}) {
    EXPECT_FALSE(savehtml(paths, name, defaultTemplateValues())) << name;
  }
}

TEST(Preview, FillsEveryPlaceholder) {
  const std::string filled = fillPreview("[[title]]|[[content]]|[[title]]");
  EXPECT_EQ(filled.find("[["), std::string::npos);
  EXPECT_EQ(filled.rfind("标题：误佳期", 0), 0u);
  const std::string content = previewContent();
  EXPECT_EQ(content.rfind("正文：<br/>", 0), 0u);
}
