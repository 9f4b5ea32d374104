#include "download/toc_parse.h"

#include <gtest/gtest.h>

#include "text/codec.h"

namespace tml::download {
namespace {

rules::SiteRule tocRule(std::string s2, std::string s3, std::string s4, std::string s5, std::string s6) {
  rules::SiteRule r;
  r.s[2] = std::move(s2);
  r.s[3] = std::move(s3);
  r.s[4] = std::move(s4);
  r.s[5] = std::move(s5);
  r.s[6] = std::move(s6);
  return r;
}

struct Row {
  std::string name, volume, url;
  bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.name << "/" << r.volume << "/" << r.url;
}

std::vector<Row> rows(const std::vector<TocEntry>& entries) {
  std::vector<Row> out;
  for (const auto& e : entries) out.push_back({text::gbkToUtf8(e.name), text::gbkToUtf8(e.volume), e.url});
  return out;
}

const std::string kS2 = "<a href='(\\d+)\\.html'>([^<]*)</a>";
const std::string kPage =
    "<h3>Vol 1</h3><a href='1.html'>Ch 1</a><a href='2.html'>Ch 2</a><h3>Vol 2</h3><a href='3.html'>Ch 3</a>";

TEST(TocParse, WorkedExampleAndVolumeVariants) {
  rules::RuleContext ctx;
  ctx.webpath = "http://p.q/b/";
  struct Case {
    const char* what;
    std::string s5, s6;
    std::vector<std::string> volumes;
  };
  const std::string vol1 = text::utf8ToGbk("卷一");
  const Case cases[] = {
      {"headings", "<h3>([^<]*)</h3>", "$1", {"Vol 1", "Vol 1", "Vol 2"}},
      {"no volumes", "", "", {"正文", "正文", "正文"}},
      {"fixed volume", "", vol1, {"卷一", "卷一", "卷一"}},
      {"fixed volume of blanks", "", "  ", {"正文", "正文", "正文"}},
      {"heading without template", "<h3>([^<]*)</h3>", "", {"正文", "正文", "正文"}},
      {"template fills to blanks", "<h3>( *)[^<]*</h3>", " $1 ", {"正文", "正文", "正文"}},
      {"invalid heading expression", "<h3>(", "$1", {"正文", "正文", "正文"}},
      // An anchored expression is evaluated on the cut text itself.
      {"anchored", "<h3>([^<]*)</h3>$", "$1", {"Vol 1", "正文", "Vol 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = rows(parseToc(ctx, kPage, tocRule(kS2, "$2", "[webpath]$1.html", c.s5, c.s6)));
    ASSERT_EQ(got.size(), 3u);
    const char* urls[] = {"http://p.q/b/1.html", "http://p.q/b/2.html", "http://p.q/b/3.html"};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i], (Row{"Ch " + std::to_string(i + 1), c.volumes[i], urls[i]}));
    }
  }
}

TEST(TocParse, HeadingsCountOnlyBeforeTheFirstOccurrenceOfTheLink) {
  rules::RuleContext ctx;
  const auto rule = tocRule(kS2, "  $2  ", "x/$1.html", "<h3>([^<]*)</h3>", "$1");
  // Chapter 2 is listed first among the newest chapters, before any heading,
  // so its later listing takes no volume either; a heading after a link never
  // counts for it.
  const std::string page =
      "<a href='2.html'>Ch 2</a><h3>A</h3><a href='1.html'>Ch 1</a><a href='2.html'>Ch 2</a><h3>B</h3>"
      "<a href='3.html'>Ch 3</a>";
  const std::vector<Row> want = {
      {"Ch 2", "正文", "x/2.html"},
      {"Ch 1", "A", "x/1.html"},
      {"Ch 2", "正文", "x/2.html"},
      {"Ch 3", "B", "x/3.html"},
  };
  EXPECT_EQ(rows(parseToc(ctx, page, rule)), want);
  EXPECT_EQ(rows(uniqueByAddress(parseToc(ctx, page, rule))), (std::vector<Row>{want[0], want[1], want[3]}));
  EXPECT_EQ(text::gbkToUtf8(getfjn(ctx, page, "<a href='1.html'>Ch 1</a>", rule[5], rule[6])), "A");
}

// A heading match that runs into the link is found differently in the text
// before the link ("<h3>C") than in the whole page ("<h3>C<a"); the text
// before the link decides.
TEST(TocParse, HeadingOverlappingTheLinkIsReadFromTheCutText) {
  rules::RuleContext ctx;
  const auto rule = tocRule(kS2, "$2", "$1", "<h3>(\\w*)(<a)?", "$1");
  const std::string page = "<h3>B</h3><h3>C<a href='3.html'>Ch 3</a><a href='4.html'>Ch 4</a>";
  auto got = rows(parseToc(ctx, page, rule));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].volume, "C");
  EXPECT_EQ(got[1].volume, "C");
}

TEST(TocParse, NamesKeepQuotesAndGbkAndBadExpressionsGiveNothing) {
  rules::RuleContext ctx;
  const std::string page = text::utf8ToGbk("<a href='7.html'>第七章 \"他\"说'好'</a>");
  auto got = rows(parseToc(ctx, page, tocRule(kS2, "$2", "$1", "", "")));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "第七章 \"他\"说'好'");
  EXPECT_TRUE(parseToc(ctx, page, tocRule("(", "$2", "$1", "", "")).empty());
  EXPECT_TRUE(parseToc(ctx, "", tocRule(kS2, "$2", "$1", "", "")).empty());
}

}  // namespace
}  // namespace tml::download
