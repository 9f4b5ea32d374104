// tomeloft-cli search against tomeloft-devserver: the demo pack's search rules
// read the search pages of all three generated sites.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "sites.h"
#include "support/temp_dir.h"

namespace {

using tml::devserver::SiteKind;
using tml::e2e::split;

class SearchE2e : public ::testing::Test {
 protected:
  static constexpr int kBooks = 3;
  static constexpr int kChapters = 12;

  void SetUp() override {
    m_server = std::make_unique<tml::e2e::DevServerProcess>(m_state.path(), kBooks, kChapters);
    ASSERT_FALSE(m_server->serviceUrl().empty());
    m_sites = std::make_unique<tml::devserver::DevSites>(m_server->port(), kBooks, kChapters);
    for (const auto& expected : m_sites->bookLines()) ASSERT_EQ(m_server->readLine(), expected);
    // The pack the service hands out, with the server's own port in the rules.
    m_home.write("db/bookset.dat", m_state.read("service/bookset.dat"));
  }

  // Sorted hit lines and the stderr lines of one search.
  std::pair<std::vector<std::string>, std::vector<std::string>> search(std::vector<std::string> args) {
    args.insert(args.begin(), "search");
    args.push_back("--home");
    args.push_back(m_home.path().string());
    auto run = tml::e2e::runCli(std::move(args), m_state / "cli.err");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    auto lines = split(run.out, '\n');
    std::erase(lines, "");
    std::sort(lines.begin(), lines.end());
    auto err = split(run.err, '\n');
    std::erase(err, "");
    return {lines, err};
  }

  // What the sites hold for a key, one line per book.
  std::vector<std::string> expected(const std::string& key, bool byAuthor, bool exact,
                                    std::vector<SiteKind> kinds = {SiteKind::gbk, SiteKind::utf8,
                                                                   SiteKind::js}) {
    std::vector<std::string> out;
    for (SiteKind k : kinds) {
      for (int b = 1; b <= kBooks; ++b) {
        const std::string field = byAuthor ? m_sites->authorName(k, b) : m_sites->bookName(k, b);
        if (field.find(key) == std::string::npos || (exact && field != key)) continue;
        out.push_back(m_sites->bookName(k, b) + "\t" + tml::devserver::siteInfos()[static_cast<int>(k)].name +
                      "\t" + m_sites->authorName(k, b) + "\t" + m_sites->chapterName(k, b, kChapters) + "\t" +
                      m_sites->tocUrl(k, b));
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  tml::test::TempDir m_state;
  tml::test::TempProgramFolder m_home;
  std::unique_ptr<tml::e2e::DevServerProcess> m_server;
  std::unique_ptr<tml::devserver::DevSites> m_sites;
};

TEST_F(SearchE2e, EveryBookIsFoundByNameAndByAuthorOnItsSites) {
  for (SiteKind k : {SiteKind::gbk, SiteKind::utf8, SiteKind::js}) {
    for (int b = 1; b <= kBooks; ++b) {
      const std::string name = m_sites->bookName(k, b);
      // The first two characters (six UTF-8 bytes) often match books of other sites too.
      const std::string part = name.substr(0, 6);
      EXPECT_EQ(search({part}).first, expected(part, false, false)) << part;
      EXPECT_EQ(search({name, "--exact"}).first, expected(name, false, true)) << name;
      const std::string author = m_sites->authorName(k, b);
      EXPECT_EQ(search({author, "--author"}).first, expected(author, true, false)) << author;
    }
  }
}

TEST_F(SearchE2e, StatusLinesAndTheStoredSelection) {
  const std::string name = m_sites->bookName(SiteKind::js, 1);
  auto [hits, err] = search({name});
  ASSERT_EQ(err.size(), 5u);
  EXPECT_EQ(err.front(), "开始搜索...");
  EXPECT_EQ(err.back(), "搜索结束！");
  EXPECT_EQ(std::count_if(err.begin(), err.end(),
                          [](const std::string& l) { return l.starts_with("当前已搜索完 "); }),
            3);

  // Only the ticked site of db/searchset.dat is asked.
  m_home.write("db/searchset.dat", "bimo,0\r\nQINGDENG,1\r\n");
  auto [only, onlyErr] = search({name});
  EXPECT_EQ(only, expected(name, false, false, {SiteKind::js}));
  EXPECT_EQ(onlyErr.size(), 3u);
}

TEST_F(SearchE2e, BlankKeyIsRefused) {
  auto run = tml::e2e::runCli({"search", "  ", "--home", m_home.path().string()}, m_state / "cli.err");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "tomeloft-cli: 搜索词为空\n");
}
}  // namespace
