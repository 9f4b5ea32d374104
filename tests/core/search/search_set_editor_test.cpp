#include <gtest/gtest.h>

#include "rules/rule_pack.h"
#include "rules/site_rule.h"
#include "search/search_results.h"
#include "search/search_set_editor.h"
#include "search_support.h"
#include "support/temp_dir.h"
#include "text/codec.h"

using namespace tml;
using namespace tml::search;
using search::test::listRule;
using search::test::record;

namespace {

std::string block(const std::vector<std::pair<std::string, std::string>>& nameKey) {
  std::string b;
  for (const auto& [name, key] : nameKey) {
    auto r = listRule(name, key, "http://x/");
    r.s[0] = "http://" + key + ".test/";
    b += record(r) + "\r\n";
  }
  return b;
}

const std::string kPack = block({{"甲", "a"}, {"乙", "b"}, {"丙", "c"}, {"丁", "d"}});

// "a+ b- ..." : key and tick of every row.
std::string rowsOf(const SearchSetEditor& e) {
  std::string out;
  for (const auto& r : e.rows()) out += (out.empty() ? "" : " ") + r.key + (r.ticked ? "+" : "-");
  return out;
}

}  // namespace

TEST(SearchSetEditor, RefreshPutsTheStoredSelectionFirst) {
  struct Case {
    const char* selection;
    const char* rows;
  } cases[] = {
      {"", "a+ b+ c+ d+"},  // first use: every rule ticked, pack order
      {"c,0\r\nb,0\r\n", "c- b- a- d-"},
      {"d,1\r\nx,1\r\nB,0\r\nd,0\r\n", "d+ b- a- c-"},  // unknown key dropped, key case ignored, once
      {"\r\n", "a- b- c- d-"},                          // some text, no line: nothing ticked
  };
  for (const auto& c : cases) {
    SearchSetEditor e;
    e.refresh(kPack, c.selection);
    EXPECT_EQ(rowsOf(e), c.rows) << c.selection;
  }
}

TEST(SearchSetEditor, SaveWritesTheListAndMarksTheSearchList) {
  tml::test::TempProgramFolder dir;
  fs::AppPaths paths(dir.path());
  dir.write("db/bookset.dat", rules::buildPack({kPack, ""}));
  SearchSetEditor e;
  e.refresh(paths);
  rules::searchlistdirty = false;
  ASSERT_FALSE(e.save(paths));
  EXPECT_TRUE(rules::searchlistdirty);
  EXPECT_EQ(dir.read("db/searchset.dat"), "a,1\r\nb,1\r\nc,1\r\nd,1\r\n");

  // A pack that drops a site: it leaves the list and, at the next save, the file.
  dir.write("db/bookset.dat", rules::buildPack({block({{"甲", "a"}, {"丙", "c"}}), ""}));
  e.refresh(paths);
  e.setTicked(1, false);
  ASSERT_FALSE(e.save(paths));
  EXPECT_EQ(dir.read("db/searchset.dat"), "a,1\r\nc,0\r\n");
}

TEST(SearchSetEditor, ListOperations) {
  SearchSetEditor e;
  e.refresh(kPack, "a,1\r\nb,0\r\nc,1\r\nd,0\r\n");
  e.sortByEnabled();
  EXPECT_EQ(rowsOf(e), "a+ c+ b- d-");
  e.invertTicks();
  EXPECT_EQ(rowsOf(e), "a- c- b+ d+");
  e.setAllTicked(true);
  EXPECT_EQ(rowsOf(e), "a+ c+ b+ d+");
  e.setAllTicked(false);
  EXPECT_EQ(e.selectionText(), "a,0\r\nc,0\r\nb,0\r\nd,0\r\n");

  // A drag moves the row before the one it is dropped on, with tick and selection.
  e.setTicked(0, true);
  e.select(0);
  e.moveRow(0, 3);
  EXPECT_EQ(rowsOf(e), "c- b- a+ d-");
  EXPECT_TRUE(e.rows()[2].selected);
  e.moveRow(3, 0);
  EXPECT_EQ(rowsOf(e), "d- c- b- a+");
  e.moveRow(1, 1);
  e.moveRow(1, 9);
  EXPECT_EQ(rowsOf(e), "d- c- b- a+");
}

TEST(SearchSetEditor, FindIsCaseSensitiveOverNameAndAddress) {
  SearchSetEditor e;
  e.refresh(kPack, "");
  EXPECT_EQ(e.find("丙"), 2u);
  EXPECT_TRUE(e.rows()[2].selected);
  EXPECT_EQ(e.find("d.test"), 3u);
  EXPECT_FALSE(e.rows()[2].selected);
  EXPECT_EQ(e.find("D.TEST"), std::nullopt);
  EXPECT_EQ(e.find(""), std::nullopt);
  EXPECT_TRUE(e.rows()[3].selected);
}

TEST(SearchSetEditor, HeaderSortAlternatesOverBothColumns) {
  SearchSetEditor e;
  // Addresses differ in letter case only where the order must ignore it.
  std::string b;
  for (auto [name, addr] :
       {std::pair{"b", "http://B.test/"}, {"A", "http://a.test/"}, {"c", "http://C.test/"}}) {
    auto r = listRule(name, name, "");
    r.s[0] = addr;
    b += record(r) + "\r\n";
  }
  e.refresh(b, "");
  e.sortByColumn(0);  // first click: descending
  EXPECT_EQ(rowsOf(e), "c+ b+ A+");
  e.sortByColumn(1);  // the next click, on the other column: ascending
  EXPECT_EQ(rowsOf(e), "A+ b+ c+");
  EXPECT_TRUE(e.nextSortDescending());
}

TEST(SearchSetEditor, DownloadedSelection) {
  EXPECT_EQ(searchsetFromReply("<fail>"), std::nullopt);
  EXPECT_EQ(searchsetFromReply("<ok>"), "");
  EXPECT_EQ(searchsetFromReply("<ok><searchset>a,1\nb,0\r\n</searchset>x</searchset>"), "a,1\r\nb,0\r\n");
  EXPECT_EQ(searchsetFromReply("<ok><searchset></searchset>"), "");
}

TEST(SearchResults, NoticesFillRowsAndStatusOfTheCurrentSearchOnly) {
  SearchResults r;
  EXPECT_EQ(SearchResults::searchKey(SearchType::ByName, "  ", "x"), std::nullopt);
  EXPECT_EQ(SearchResults::searchKey(SearchType::ByAuthor, "x", " 林 "), " 林 ");
  r.begin(1);
  r.searchHit(1, {"书", "站", "者", "章", "u"});
  r.siteFinished(1, "站");
  EXPECT_EQ(r.statusLeft(), "当前已搜索完 站 ……");
  EXPECT_EQ(r.statusRight(), "共有 1 条记录");
  EXPECT_EQ(r.caption(), "停止");
  r.begin(2);  // a new search: rows cleared, stale notices of search 1 ignored
  EXPECT_EQ(r.statusLeft(), "开始搜索...");
  EXPECT_EQ(r.statusRight(), "");
  r.searchHit(1, {"旧", "站", "", "", ""});
  r.searchEnded(1);
  EXPECT_TRUE(r.rows().empty());
  EXPECT_TRUE(r.searching());
  r.searchHit(2, {"新", "站", "者", "章", "v"});
  r.searchEnded(2);
  EXPECT_EQ(r.statusLeft(), "搜索结束！");
  EXPECT_EQ(r.caption(), "搜索");
  // A window that stops a search ends it at once; what the workers queued
  // before the stop, and the search's own end notice, change nothing.
  r.searchHit(2, {"迟", "站", "者", "章", "w"});
  r.siteFinished(2, "站");
  r.searchEnded(2);
  EXPECT_EQ(r.rows().size(), 1u);
  EXPECT_EQ(r.statusLeft(), "搜索结束！");
  EXPECT_EQ(r.statusRight(), "");
  ASSERT_TRUE(r.pick(0));
  EXPECT_EQ(r.pick(0)->muluUrl, "v");
  EXPECT_EQ(r.pick(1), std::nullopt);
}
