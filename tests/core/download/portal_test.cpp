#include <gtest/gtest.h>

#include "portal.h"
#include "rules/rule_expr.h"
#include "text/codec.h"

namespace {

using tml::devserver::DevSites;
using tml::devserver::Portal;
using tml::devserver::SiteKind;

std::string withoutColons(std::string s) {
  std::erase(s, ':');
  return s;
}

// The rankings start page must read as groups of links the way the program
// reads it: GBK, line breaks and colons removed.
TEST(DevPortal, RankingsPageReadsAsGroupsOfLinks) {
  DevSites sites(8710, 2, 5);
  Portal portal(sites);
  const std::string page = withoutColons(tml::text::utf8ToGbk(portal.bookwebPage()));
  auto groups =
      tml::rules::matchAll(page, R"re(<div class="webdiv">(.*?)</div><div class="topdiv">(.*?)</div>)re");
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 3u);
  auto links = tml::rules::matchAll((*groups)[0].groups[1], R"re(<a href="(.*?)">(.*?)</a>)re");
  ASSERT_TRUE(links);
  ASSERT_EQ(links->size(), 1u);
  EXPECT_EQ((*links)[0].groups[0], "rank.php?site=gbk");
}

TEST(DevPortal, RankPageCarriesAddBookCommands) {
  DevSites sites(8710, 2, 5);
  Portal portal(sites);
  const std::string page = tml::text::utf8ToGbk(portal.rankPage(SiteKind::utf8));
  auto links = tml::rules::matchAll(page, R"re(<a class="add" href="(about:blank\?[^"]*)">)re");
  ASSERT_TRUE(links);
  ASSERT_EQ(links->size(), 2u);
  // The browser hands the link over as UTF-8.
  const std::string cmd = tml::text::gbkToUtf8((*links)[1].groups[0]);
  EXPECT_EQ(tml::rules::geturlcansx(cmd, "act"), "addbook");
  EXPECT_EQ(tml::rules::geturlcansx(cmd, "bookurl"), sites.tocUrl(SiteKind::utf8, 2));
  EXPECT_EQ(tml::rules::geturlcansx(cmd, "bookname"), sites.bookName(SiteKind::utf8, 2));
}

}  // namespace
