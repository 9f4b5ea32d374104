#include <gtest/gtest.h>

#include "reader/chapter_html.h"
#include "reader/colour.h"
#include "reader/navigation.h"
#include "reader/page_command.h"
#include "support/temp_dir.h"
#include "text/codec.h"

using namespace tml::reader;

namespace {
const std::string kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;";
const std::string kBreak = "<br>" + kIndent;
}  // namespace

TEST(Stohtml, IndentsParagraphsAndKeepsShortTextAsItIs) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"abcd", "abcd"},                   // at most 4 bytes, no break
      {"你好", "你好"},                   // 4 bytes in the local code page
      {"x\r\n", kIndent + "x" + kBreak},  // one character still gets the indent
      {"第一段\r\n第二段\r\n", kIndent + "第一段" + kBreak + "第二段" + kBreak},
      {"<IMG x", kIndent + "&lt;IMG x"},  // capitals: not an image, indented
  };
  for (const auto& c : cases) EXPECT_EQ(stohtml(c.in), c.out) << c.in;
}

TEST(Stohtml, KeepsStoredImagesAndEscapesEverythingElse) {
  // A stored image chapter: no leading indent, the tag becomes a relative
  // address with forward slashes.
  EXPECT_EQ(stohtml("<img src=\"7\\12\\0.png\">\r\n"), "<img src=\"7/12/0.png\">" + kBreak);
  // Page markup that would run script is shown as text.
  EXPECT_EQ(stohtml("<script>alert(1)</script>\r\n"),
            kIndent + "&lt;script&gt;alert(1)&lt;/script&gt;" + kBreak);
  EXPECT_EQ(stohtml("<img src=x onerror=alert(1)>\r\n"),
            "&lt;img src=x onerror=alert(1)&gt;" + kBreak);  // begins with <img: no indent
  // An image tag pointing anywhere but into the book folder is text too.
  EXPECT_EQ(stohtml("ab<img src=\"..\\..\\0.jpg\">"),
            kIndent + "ab&lt;img src=&quot;..\\..\\0.jpg&quot;&gt;");
  EXPECT_EQ(stohtml("ab<img src=\"1\\2\\3.exe\">"), kIndent + "ab&lt;img src=&quot;1\\2\\3.exe&quot;&gt;");
  // Character references and plain breaks keep working.
  EXPECT_EQ(stohtml("a&nbsp;b&#20320;&amp;<br>c & d"), kIndent + "a&nbsp;b&#20320;&amp;<br>c &amp; d");
}

TEST(ZjviewxxFill, ReplacesEveryMarkerOnceAndEscapesTheTitle) {
  EXPECT_EQ(zjviewxxFill("<h1>[[title]]</h1>[[content]]<p>[[title]]</p>[[content]]", "第1章", "X"),
            "<h1>第1章</h1>X<p>第1章</p>X");
  EXPECT_EQ(zjviewxxFill("<h1>[[title]]</h1>", "t", "X"), "<h1>t</h1>");  // no content marker
  // A name that reads like a marker or like markup stays text.
  EXPECT_EQ(zjviewxxFill("[[title]]|[[content]]", "[[content]]<b>", "C"), "[[content]]&lt;b&gt;|C");
}

TEST(ChapterContentHtml, ReadsTheGbkFileWithItsLineBreaksNormalised) {
  tml::test::TempDir dir;
  dir.write("1.txt", tml::text::utf8ToGbk("第一行\n第二行"));
  dir.write("empty.txt", "");
  EXPECT_EQ(chapterContentHtml(dir / "1.txt"), kIndent + "第一行" + kBreak + "第二行" + kBreak);
  EXPECT_EQ(chapterContentHtml(dir / "empty.txt"), "");
  EXPECT_EQ(chapterContentHtml(dir / "missing.txt"), "");
}

TEST(PageCommand, CatchesAboutBlankInAnyCaseAndReadsAddbook) {
  EXPECT_TRUE(isPageCommand("ABOUT:BLANK?[act/addbook]"));
  EXPECT_TRUE(isPageCommand("about:blank"));
  EXPECT_FALSE(isPageCommand("http://p.q/about:blank"));

  auto req = urlactdo(
      "ABOUT:BLANK?[act/addbook][bookname/星海%20行][authorname/某人][yange/1]"
      "[bookurl/http://p.q/b/][booktype/$@玄幻@$]");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->bookName, "星海 行");
  EXPECT_EQ(req->authorName, "某人");
  EXPECT_TRUE(req->exactSearch);
  EXPECT_EQ(req->bookUrl, "http://p.q/b/");
  EXPECT_EQ(req->category, "[玄幻]");

  // A Chinese character right before "@$" or "%20" does not hide them.
  auto bracketed = urlactdo("about:blank?[act/addbook][bookname/星海行$@精校版@$][authorname/书%20某]");
  ASSERT_TRUE(bracketed);
  EXPECT_EQ(bracketed->bookName, "星海行[精校版]");
  EXPECT_EQ(bracketed->authorName, "书 某");

  auto loose = urlactdo("about:blank?[act/addbook][bookname/x]");
  ASSERT_TRUE(loose);
  EXPECT_FALSE(loose->exactSearch);
  EXPECT_EQ(loose->bookUrl, "");

  EXPECT_FALSE(urlactdo("about:blank?[act/uskin][skinname/x]"));
  EXPECT_FALSE(urlactdo("about:blank"));
}

TEST(PageCommand, BrowserAddressesGetTheirChineseBack) {
  EXPECT_EQ(decodeBrowserAddress("about:blank?[bookname/%E4%B9%A6%20x]"), "about:blank?[bookname/书%20x]");
  EXPECT_EQ(decodeBrowserAddress("a%2"), "a%2");
}

TEST(Colour, ConvertsBothWays) {
  EXPECT_EQ(ColorToHtml(rgb(255, 153, 0)), "#FF9900");
  EXPECT_EQ(ColorToHtml(rgb(0, 0, 0)), "#000000");
  struct Case {
    const char* text;
    int r, g, b;
  } cases[] = {
      {"#FF0000", 255, 0, 0},       {"FF0000", 255, 0, 0},
      {"#F00", 240, 0, 0},          {"#FF99", 255, 153, 0},
      {"\"#ff9900\"", 255, 153, 0}, {"#   FF9900", 255, 153, 0},
      {"#ZZ1020", 0, 16, 32},       {"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    Colour col = HtmlToColor(c.text);
    EXPECT_EQ(redOf(col), c.r) << c.text;
    EXPECT_EQ(greenOf(col), c.g) << c.text;
    EXPECT_EQ(blueOf(col), c.b) << c.text;
  }
  EXPECT_EQ(HtmlToColor(ColorToHtml(rgb(1, 2, 3))), rgb(1, 2, 3));
}

TEST(Zjviewt, ChoosesTheRowToShow) {
  const std::vector<bool> unread = {false, true, false, true};
  struct Case {
    Where where;
    std::optional<int> selected;
    std::optional<int> want;
  } cases[] = {
      {Where::First, 2, 0},           {Where::End, 0, 3},  {Where::NoRead, std::nullopt, 1},
      {Where::Next, std::nullopt, 0}, {Where::Next, 1, 2}, {Where::Next, 3, 3},  // last stays
      {Where::Last, std::nullopt, 0}, {Where::Last, 2, 1}, {Where::Last, 0, 0},  // first stays
  };
  for (const auto& c : cases) EXPECT_EQ(zjviewtTarget(c.where, 4, c.selected, unread), c.want);

  for (Where w : {Where::Next, Where::Last, Where::First, Where::End, Where::NoRead}) {
    EXPECT_FALSE(zjviewtTarget(w, 0, std::nullopt, {}));
  }
  EXPECT_FALSE(zjviewtTarget(Where::NoRead, 2, 0, {false, false}));
  // A row outside the list counts as no selection; rows without a flag are read.
  EXPECT_EQ(zjviewtTarget(Where::Next, 4, -1, unread), 0);
  EXPECT_EQ(zjviewtTarget(Where::Last, 4, 7, unread), 0);
  EXPECT_FALSE(zjviewtTarget(Where::NoRead, 3, std::nullopt, {false}));
  EXPECT_EQ(zjviewtTarget(Where::NoRead, 1, std::nullopt, {false, true}), std::nullopt);
  EXPECT_EQ(parseWhere("noread"), Where::NoRead);
  EXPECT_FALSE(parseWhere("Next"));
}

TEST(ViewType, ReadsTheTemplateQuery) {
  EXPECT_EQ(viewTypeOf("file:///p/book/bank.html?viewtype=zjview"), ViewType::Zjview);
  EXPECT_EQ(viewTypeOf("file:///p/book/bank.html?viewtype=next"), ViewType::Next);
  EXPECT_EQ(viewTypeOf("bank.html?x=1&viewtype=last"), ViewType::Last);
  EXPECT_EQ(viewTypeOf("file:///p/book/bank.html"), ViewType::None);
  EXPECT_EQ(readingTabWidth("斗破ab"), 7 * 6 + 24);
}
