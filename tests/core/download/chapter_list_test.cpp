#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "download/chapter_list.h"
#include "download_fixture.h"

using namespace tml;
using namespace tml::download;
using test::gbk;

namespace {

const std::string kPage =
    "<h3>Vol 1</h3><a href='1.html'>Ch 1</a><a href='2.html'>Ch 2</a><h3>Vol 2</h3><a href='3.html'>Ch 3</a>";

rules::SiteRule exampleRule(std::string s5 = "<h3>([^<]*)</h3>", std::string s6 = "$1") {
  return test::siteRule({"", "", "<a href='(\\d+)\\.html'>([^<]*)</a>", "$2", "[webpath]$1.html", s5, s6});
}

struct Row {
  std::string name, volume, url;
  std::int64_t paix;
};

std::vector<Row> rowsOf(const std::vector<library::Chapter>& chapters) {
  std::vector<Row> rows;
  for (const auto& c : chapters) rows.push_back({c.zhangjieName, c.fenjuanName, c.zhangjieUrl, c.paix});
  return rows;
}

bool operator==(const Row& a, const Row& b) {
  return a.name == b.name && a.volume == b.volume && a.url == b.url && a.paix == b.paix;
}
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.name << "/" << r.volume << "/" << r.url << "/" << r.paix;
}

struct ChapterListTest : ::testing::Test {
  test::LibraryFixture lib;
  rules::RuleContext ctx{"http://p.q/b/", nullptr};
};

}  // namespace

TEST_F(ChapterListTest, WorkedExampleAppendsInPageOrderWithVolumes) {
  auto counts = stozj(ctx, kPage, lib.bookId, exampleRule(), *lib.db);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->inserted, 3);
  EXPECT_EQ(rowsOf(lib.chapters()), (std::vector<Row>{{"Ch 1", "Vol 1", "http://p.q/b/1.html", 1},
                                                      {"Ch 2", "Vol 1", "http://p.q/b/2.html", 2},
                                                      {"Ch 3", "Vol 2", "http://p.q/b/3.html", 3}}));
  for (const auto& c : lib.chapters()) {
    EXPECT_EQ(c.zishutongji, 0);
    EXPECT_EQ(c.readState, 0);
  }

  counts = stozj(ctx, kPage + "<a href='4.html'>Ch 4</a>", lib.bookId, exampleRule(), *lib.db);
  EXPECT_EQ(counts->inserted, 1);
  EXPECT_EQ(counts->known, 3);
  EXPECT_EQ(rowsOf(lib.chapters()).back(), (Row{"Ch 4", "Vol 2", "http://p.q/b/4.html", 4}));
}

TEST_F(ChapterListTest, VolumeNamesWithoutHeadingsRule) {
  struct Case {
    std::string s5, s6, want;
  } cases[] = {{"", "", "正文"}, {"", "卷一", "卷一"}, {"", "  ", "正文"}, {"<h3>([^<]*)</h3>", "", "正文"}};
  for (const auto& c : cases) {
    EXPECT_EQ(getfjn(ctx, kPage, "<a href='3.html'>Ch 3</a>", gbk(c.s5), gbk(c.s6)), gbk(c.want)) << c.s6;
  }
}

TEST_F(ChapterListTest, VolumeIsTheLastHeadingBeforeTheLinksFirstOccurrence) {
  const std::string page =
      gbk("<h3>卷一</h3><a href='1.html'>甲</a><h3> 卷二 </h3><a href='2.html'>乙</a>"
          "<h3>卷三</h3><a href='1.html'>甲</a><h3></h3><a href='3.html'>丙</a>");
  const std::string s2 = "<a href='(\\d+)\\.html'>([^<]*)</a>";
  struct Case {
    std::string s5, link, want;
  } cases[] = {
      {"<h3>([^<]*)</h3>", "<a href='1.html'>甲</a>", "卷一"},  // first occurrence counts
      {"<h3>([^<]*)</h3>", "<a href='2.html'>乙</a>", "卷二"},  // trimmed
      {"<h3>([^<]*)</h3>", "<a href='3.html'>丙</a>", "正文"},  // empty heading
      {"<h3>([^<]*)</h3>$", "<a href='2.html'>乙</a>",
       "卷二"},  // anchored to the end of the text before the link
      {"<h3>([^<]*)</h3><a", "<a href='2.html'>乙</a>", "卷一"},  // a heading running into the link
  };
  for (const auto& c : cases) EXPECT_EQ(getfjn(ctx, page, gbk(c.link), gbk(c.s5), "$1"), gbk(c.want)) << c.s5;

  // stozj finds the same volumes as getfjn.
  auto rule = test::siteRule({"", "", s2, "$2", "[webpath]$1.html", "<h3>([^<]*)</h3>", "$1"});
  ASSERT_TRUE(stozj(ctx, page, lib.bookId, rule, *lib.db));
  std::vector<std::string> volumes;
  for (const auto& c : lib.chapters()) volumes.push_back(c.fenjuanName);
  EXPECT_EQ(volumes, (std::vector<std::string>{"卷一", "卷二", "正文"}));
}

TEST_F(ChapterListTest, MergeEdgeCases) {
  // Two links to one address give one row, at the first place; a heading
  // after a link does not count for it; quotes are stored exactly.
  const std::string page =
      "<a href='1.html'>It's \"one\"</a><h3>Later</h3><a href='1.html'>again</a><a href='2.html'>two</a>";
  auto counts = stozj(ctx, page, lib.bookId, exampleRule(), *lib.db);
  EXPECT_EQ(counts->inserted, 2);
  EXPECT_EQ(rowsOf(lib.chapters()), (std::vector<Row>{{"It's \"one\"", "正文", "http://p.q/b/1.html", 1},
                                                      {"two", "Later", "http://p.q/b/2.html", 2}}));

  // A page that failed to load adds and removes nothing.
  counts = stozj(ctx, "", lib.bookId, exampleRule(), *lib.db);
  EXPECT_EQ(counts->inserted, 0);
  EXPECT_EQ(lib.chapters().size(), 2u);

  // After every chapter is deleted the next one starts at paix 1 again.
  ASSERT_TRUE(lib.db->deleteChaptersOfBook(lib.bookId));
  stozj(ctx, "<a href='7.html'>seven</a>", lib.bookId, exampleRule(), *lib.db);
  EXPECT_EQ(rowsOf(lib.chapters()), (std::vector<Row>{{"seven", "正文", "http://p.q/b/7.html", 1}}));

  // A book deleted while its list was on its way gets no chapters.
  ASSERT_TRUE(lib.db->deleteChaptersOfBook(lib.bookId));
  ASSERT_TRUE(lib.db->deleteBook(lib.bookId));
  counts = stozj(ctx, page, lib.bookId, exampleRule(), *lib.db);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->inserted, 0);
  EXPECT_TRUE(lib.chapters().empty());
}

TEST_F(ChapterListTest, TwoMergesAtOnceAppendEachAddressOnce) {
  // Two connections (two programs) merge the same long page at the same time.
  std::string page;
  for (int i = 1; i <= 300; ++i) page += "<a href='" + std::to_string(i) + ".html'>Ch</a>";
  auto other = library::LibraryDb::open(lib.paths.libraryFile());
  ASSERT_TRUE(other);
  std::optional<MergeCounts> mine, theirs;
  std::thread t([&] { theirs = stozj(ctx, page, lib.bookId, exampleRule(), *other); });
  mine = stozj(ctx, page, lib.bookId, exampleRule(), *lib.db);
  t.join();
  ASSERT_TRUE(mine && theirs);
  EXPECT_EQ(mine->inserted + theirs->inserted, 300);
  const auto chapters = lib.chapters();
  ASSERT_EQ(chapters.size(), 300u);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(chapters[i].paix, i + 1);
    EXPECT_EQ(chapters[i].zhangjieUrl, "http://p.q/b/" + std::to_string(i + 1) + ".html");
  }
}

TEST_F(ChapterListTest, AFailingRowCostsOnlyItself) {
  // Rows go in many to a statement; a row the library refuses (here by a
  // trigger) must not take the rest of its statement with it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(lib.paths.libraryFile().c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "CREATE TRIGGER refuse BEFORE INSERT ON book_zhangjie WHEN NEW.zhangjiename = 'bad' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  std::string page;
  for (int i = 1; i <= 150; ++i)
    page += "<a href='" + std::to_string(i) + ".html'>" + (i == 70 ? "bad" : "Ch") + "</a>";
  const auto counts = stozj(ctx, page, lib.bookId, exampleRule(), *lib.db);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->inserted, 149);
  EXPECT_EQ(counts->failed, 1);
  const auto chapters = lib.chapters();
  ASSERT_EQ(chapters.size(), 149u);
  for (std::size_t k = 0; k < chapters.size(); ++k) {
    const int n = static_cast<int>(k) + (k < 69 ? 1 : 2);  // link 70 is missing
    EXPECT_EQ(chapters[k].zhangjieUrl, "http://p.q/b/" + std::to_string(n) + ".html");
    EXPECT_EQ(chapters[k].paix, n);
  }
}

TEST_F(ChapterListTest, StozjpxRenumbersToThePageOrder) {
  stozj(ctx, kPage + "<a href='4.html'>Ch 4</a>", lib.bookId, exampleRule(), *lib.db);
  // The site now lists 3 first, 1 twice (last place wins) and no longer 4.
  stozjpx(ctx, "<a href='3.html'>x</a><a href='1.html'>x</a><a href='2.html'>x</a><a href='1.html'>x</a>",
          lib.bookId, exampleRule(), *lib.db);
  std::vector<std::pair<std::string, std::int64_t>> order;
  for (const auto& c : lib.chapters()) order.emplace_back(c.zhangjieName, c.paix);
  // Ch 4 keeps paix 4 and shares it with Ch 1; ties go by zhangjieid.
  EXPECT_EQ(order, (std::vector<std::pair<std::string, std::int64_t>>{
                       {"Ch 3", 1}, {"Ch 2", 3}, {"Ch 1", 4}, {"Ch 4", 4}}));
}

TEST_F(ChapterListTest, RegetzjfjnmRereadsOneChapterByExactAddress) {
  stozj(ctx, kPage, lib.bookId, exampleRule(), *lib.db);
  const auto ch2 = lib.chapters()[1];
  const std::string page =
      "<h3>新卷</h3><a href='2.html'>First</a><a href='1.html'>x</a><h3>Other</h3><a "
      "href='2.html'>Second</a>";
  auto names =
      regetzjfjnm(ctx, gbk(page), lib.bookId, ch2.zhangjieId, ch2.zhangjieUrl, exampleRule(), *lib.db);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->zhangjieName, "Second");  // the last link with the address wins
  EXPECT_EQ(names->fenjuanName, "Other");
  EXPECT_EQ(lib.chapters()[1].zhangjieName, "Second");
  EXPECT_EQ(lib.chapters()[0].zhangjieName, "Ch 1");

  // Letter case of the address counts here.
  EXPECT_FALSE(regetzjfjnm(ctx, "<a href='2.html'>x</a>", lib.bookId, ch2.zhangjieId, "HTTP://p.q/b/2.html",
                           exampleRule(), *lib.db));
}
