// The demo rules (data/rules) against the pages the dev server generates: the
// rule engine must read every chapter of every site and cut each chapter
// page down to exactly its paragraphs and images.
#include <gtest/gtest.h>

#include "dev_server.h"
#include "download/chapter_text.h"
#include "download/toc_parse.h"
#include "rules/rule_pack.h"
#include "rules/site_rule.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace tml::download {
namespace {

using devserver::SiteKind;

class DemoSites : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_root = new test::TempDir;
    s_server = new devserver::DevServer;
    std::string error;
    devserver::DevServerOptions options;
    options.root = s_root->path();
    options.port = 0;
    options.books = 2;
    options.chapters = 3000;
    ASSERT_TRUE(s_server->start(options, &error)) << error;
    s_rules = new rules::SiteRules(devserver::siteRulesForPort(s_server->sites().port()));
  }
  static void TearDownTestSuite() {
    delete s_rules;
    delete s_server;
    delete s_root;
  }

  const devserver::DevSites& sites() const { return s_server->sites(); }

  // What the rules must make of a chapter page, images stored for book 1.
  std::string expectedText(SiteKind site, int book, int chapter) const {
    std::string t;
    const auto paras = sites().chapterParagraphs(site, book, chapter);
    for (std::size_t i = 0; i < paras.size(); ++i) {
      t += "\u3000\u3000" + paras[i];
      if (site != SiteKind::js || i + 1 < paras.size()) t += "\r\n";
    }
    const auto images = sites().imageUrls(site, book, chapter);
    for (std::size_t k = 0; k < images.size(); ++k) {
      t += "<img src=\"" + std::to_string(book) + "\\" + std::to_string(chapter) + "\\" + std::to_string(k) +
           (k == 0 ? ".png" : ".jpg") + "\">\r\n";
    }
    return t;
  }

  static test::TempDir* s_root;
  static devserver::DevServer* s_server;
  static rules::SiteRules* s_rules;
};

test::TempDir* DemoSites::s_root = nullptr;
devserver::DevServer* DemoSites::s_server = nullptr;
rules::SiteRules* DemoSites::s_rules = nullptr;

TEST_F(DemoSites, EverySiteIsFoundByItsOwnKey) {
  const char* hosts[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  for (const auto& site : devserver::siteInfos()) {
    const std::string url = sites().tocUrl(site.kind, 1);
    auto found = s_rules->lookup(rules::geturlkey(url));
    ASSERT_TRUE(found) << url;
    EXPECT_EQ(found->key,
              "." + std::string(hosts[static_cast<int>(site.kind)]) + ":" + std::to_string(sites().port()));
    EXPECT_EQ(text::gbkToUtf8(found->rule[0]), site.name);
  }
  EXPECT_FALSE(
      s_rules->getdsbykey(rules::geturlkey("http://127.0.0.4:" + std::to_string(sites().port()) + "/")));
}

TEST_F(DemoSites, TablesOfContentsGiveEveryChapterInOrder) {
  for (const auto& site : devserver::siteInfos()) {
    SCOPED_TRACE(site.slug);
    const std::string toc = sites().tocUrl(site.kind, 2);
    auto rule = s_rules->getdsbykey(rules::geturlkey(toc));
    ASSERT_TRUE(rule);
    rules::RuleContext ctx;
    const auto entries = parseToc(ctx, fetchToc(ctx, toc, *rule), *rule);
    ASSERT_EQ(entries.size(), 3000u);
    for (int c = 1; c <= 3000; ++c) {
      const TocEntry& e = entries[static_cast<std::size_t>(c - 1)];
      ASSERT_EQ(text::gbkToUtf8(e.name), sites().chapterName(site.kind, 2, c)) << c;
      ASSERT_EQ(text::gbkToUtf8(e.volume), sites().volumeName(site.kind, 2, c)) << c;
      ASSERT_EQ(e.url, sites().chapterUrl(site.kind, 2, c)) << c;
    }
  }
}

TEST_F(DemoSites, ChapterPagesBecomeTheirTextWithImagesStored) {
  test::TempProgramFolder home;
  const fs::AppPaths paths(home.path());
  for (const auto& site : devserver::siteInfos()) {
    for (int c : {1, 2, 7, 3000}) {
      SCOPED_TRACE(site.slug + " chapter " + std::to_string(c));
      const std::string url = sites().chapterUrl(site.kind, 1, c);
      auto rule = s_rules->getdsbykey(rules::geturlkey(url));
      ASSERT_TRUE(rule);
      rules::RuleContext ctx;
      FolderImageStore images(paths, "1", std::to_string(c), nullptr);
      EXPECT_EQ(text::gbkToUtf8(fetchChapterText(ctx, url, *rule, &images)), expectedText(site.kind, 1, c));
    }
  }
  EXPECT_EQ(home.read("book/1/1/0.png"), devserver::pngBytes());
  EXPECT_EQ(home.read("book/1/1/1.jpg"), devserver::jpegBytes());
  EXPECT_EQ(home.read("book/1/7/0.png"), devserver::pngBytes());
}

TEST_F(DemoSites, ServiceOffersThePackOnlyToOlderClients) {
  const auto& service = s_server->service();
  const std::string offer = "<si>1</si><st>" + service.packUrl() + "</st>";
  const std::pair<const char*, bool> cases[] = {
      {"0", true}, {"", true}, {"x", true}, {"1", false}, {"7", false}};
  for (const auto& [stv, offered] : cases) EXPECT_EQ(service.setReply(stv) == offer, offered) << stv;
  EXPECT_FALSE(rules::packBlock(s_root->read("service/bookset.dat"), 1)->empty());
}

}  // namespace
}  // namespace tml::download
