// tomeloft-cli pack update and rule site against tomeloft-devserver, as
// separate processes: the demo rules fetched from the service read every
// generated site.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "sites.h"
#include "support/http_server.h"
#include "support/proxy_process.h"
#include "support/temp_dir.h"

namespace {

using tml::devserver::SiteKind;

using tml::e2e::split;

struct Result {
  int code;
  std::vector<std::string> lines;
  std::string err;
};

class RuleSiteE2e : public ::testing::Test {
 protected:
  static constexpr int kChapters = 40;

  void SetUp() override {
    m_server = std::make_unique<tml::e2e::DevServerProcess>(m_state.path(), 1, kChapters, m_serverOptions);
    m_serviceUrl = m_server->serviceUrl();
    ASSERT_FALSE(m_serviceUrl.empty());
    const int port = m_server->port();
    m_sites = std::make_unique<tml::devserver::DevSites>(port, 1, kChapters);
    for (const auto& expected : m_sites->bookLines()) ASSERT_EQ(m_server->readLine(), expected);
    m_home.write("config/install.ini", "[install]\r\nserviceurl=" + m_serviceUrl + "\r\n");
  }

  Result cli(std::vector<std::string> args) {
    args.push_back("--home");
    args.push_back(m_home.path().string());
    auto run = tml::e2e::runCli(std::move(args), m_state / "cli.err");
    return {run.exitCode, split(run.out, '\n'), run.err};
  }

  std::vector<std::string> m_serverOptions;
  tml::test::TempDir m_state;
  tml::test::TempProgramFolder m_home;
  std::unique_ptr<tml::e2e::DevServerProcess> m_server;
  std::unique_ptr<tml::devserver::DevSites> m_sites;
  std::string m_serviceUrl;
};

TEST_F(RuleSiteE2e, PackUpdateThenEverySiteReadsThroughItsRules) {
  const std::string gbkToc = m_sites->tocUrl(SiteKind::gbk, 1);
  Result none = cli({"rule", "site", gbkToc});
  EXPECT_NE(none.code, 0);
  EXPECT_TRUE(none.lines.empty());
  EXPECT_NE(none.err.find("规则包"), std::string::npos) << none.err;
  EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1);

  Result update = cli({"pack", "update"});
  ASSERT_EQ(update.code, 0) << update.err;
  EXPECT_EQ(update.lines, std::vector<std::string>{"规则包已更新到版本 1"});
  EXPECT_NE(m_home.read("config/set.ini").find("setvid=1"), std::string::npos);
  Result again = cli({"pack", "update"});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.lines, std::vector<std::string>{"没有更新的规则包（当前版本 1）"});

  const char* hosts[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  for (const auto& site : tml::devserver::siteInfos()) {
    SCOPED_TRACE(site.slug);
    const int chapter = site.kind == SiteKind::js ? kChapters : 1;
    Result r = cli({"rule", "site", m_sites->tocUrl(site.kind, 1), "--chapter",
                    m_sites->chapterUrl(site.kind, 1, chapter)});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_GE(r.lines.size(), static_cast<std::size_t>(kChapters + 2));
    const std::string port = std::to_string(m_sites->port());
    EXPECT_EQ(r.lines[0],
              "规则\t." + std::string(hosts[static_cast<int>(site.kind)]) + ":" + port + "\t" + site.name);
    for (int c = 1; c <= kChapters; ++c) {
      EXPECT_EQ(r.lines[static_cast<std::size_t>(c)], m_sites->chapterName(site.kind, 1, c) + "\t" +
                                                          m_sites->volumeName(site.kind, 1, c) + "\t" +
                                                          m_sites->chapterUrl(site.kind, 1, c));
    }
    EXPECT_EQ(r.lines[kChapters + 1], "正文\t" + m_sites->chapterUrl(site.kind, 1, chapter));
    std::vector<std::string> text(r.lines.begin() + kChapters + 2, r.lines.end());
    std::vector<std::string> want;
    for (const auto& p : m_sites->chapterParagraphs(site.kind, 1, chapter))
      want.push_back("\u3000\u3000" + p);
    if (site.kind == SiteKind::gbk) {
      want.push_back("<img src=\"0.png\">");
      want.push_back("<img src=\"1.jpg\">");
    }
    EXPECT_EQ(text, want);
  }

  Result unknown = cli({"rule", "site", "http://127.0.0.4:" + std::to_string(m_sites->port()) + "/x/"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("没有适用于该网站的规则"), std::string::npos) << unknown.err;
}

// Site pages are compressed as a web server does, in the coding the client
// asks for; curl, which decodes every coding, says what came and what it was.
TEST_F(RuleSiteE2e, SitePagesComeInTheCodingTheClientAccepts) {
  const struct {
    const char* accept;
    const char* coding;  // "": sent as it is
  } cases[] = {
      {"br, gzip", "br"}, {"gzip, deflate", "gzip"},  {"GZIP", "gzip"}, {"br;q=0, gzip", "gzip"},
      {"identity", ""},   {"br;q=0.0, gzip;q=0", ""}, {"*", "br"},      {"deflate", ""},
  };
  const std::string curlProgram = tml::test::findProgram("curl");
  ASSERT_FALSE(curlProgram.empty()) << "curl is missing (scripts/install-deps installs it)";
  for (const auto& [kind, url] : {std::pair{SiteKind::gbk, m_sites->tocUrl(SiteKind::gbk, 1)},
                                  std::pair{SiteKind::utf8, m_sites->chapterUrl(SiteKind::utf8, 1, 3)}}) {
    const std::string path = url.substr(url.find('/', url.find("//") + 2));
    const auto want = m_sites->page(kind, path);
    ASSERT_TRUE(want) << path;
    for (const auto& c : cases) {
      SCOPED_TRACE(url + " " + c.accept);
      tml::e2e::ChildProcess curl({curlProgram, "-s", "--compressed", "-H",
                                   std::string("Accept-Encoding: ") + c.accept, "-D",
                                   (m_state / "headers.txt").string(), url});
      const std::string body = curl.readAll();
      ASSERT_EQ(curl.wait(), 0);
      EXPECT_EQ(body, want->body);
      std::string head = m_state.read("headers.txt");
      std::transform(head.begin(), head.end(), head.begin(),
                     [](unsigned char ch) { return std::tolower(ch); });
      const std::string coding = c.coding;
      if (coding.empty()) {
        EXPECT_EQ(head.find("content-encoding:"), std::string::npos) << head;
      } else {
        EXPECT_NE(head.find("content-encoding: " + coding + "\r\n"), std::string::npos) << head;
      }
    }
  }
}

// The dev server's site pages answer only requests that came through a proxy,
// as on a network where only the proxy reaches the web.
class ProxyOnlyRuleSiteE2e : public RuleSiteE2e {
 protected:
  ProxyOnlyRuleSiteE2e() { m_serverOptions = {"--proxy-only"}; }
};

TEST_F(ProxyOnlyRuleSiteE2e, RuleToolsFetchThroughTheProgramFoldersProxy) {
  const std::string tinyproxy = "/usr/bin/tinyproxy";
  if (::access(tinyproxy.c_str(), X_OK) != 0)
    GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps installs it)";
  ASSERT_EQ(cli({"pack", "update"}).code, 0);

  const std::string toc = m_sites->tocUrl(SiteKind::gbk, 1);
  const std::string chapter = m_sites->chapterUrl(SiteKind::gbk, 1, 1);
  Result direct = cli({"rule", "site", toc});
  EXPECT_NE(direct.code, 0);
  EXPECT_NE(direct.err.find("目录页取不到"), std::string::npos) << direct.err;

  const int port = tml::test::closedPort();
  m_state.write("tinyproxy.conf", "Port " + std::to_string(port) +
                                      "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 10\n"
                                      "LogLevel Critical\n");
  tml::test::ProxyProcess proxy(tinyproxy, {"-d", "-c", (m_state / "tinyproxy.conf").string()}, port);
  ASSERT_TRUE(proxy.ready()) << "tinyproxy did not start";
  m_home.write("config/set.ini",
               "[proxyset]\r\nuseproxy=1\r\nproxytype=1\r\nproxyserver=127.0.0.1\r\nproxyport=" +
                   std::to_string(port) + "\r\n");

  // The table of contents, a chapter and its images all come through the proxy.
  Result r = cli({"rule", "site", toc, "--chapter", chapter});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_GE(r.lines.size(), static_cast<std::size_t>(kChapters + 2)) << r.err;
  EXPECT_EQ(r.lines[1], m_sites->chapterName(SiteKind::gbk, 1, 1) + "\t" +
                            m_sites->volumeName(SiteKind::gbk, 1, 1) + "\t" + chapter);
  EXPECT_EQ(r.lines[kChapters + 1], "正文\t" + chapter);
  std::vector<std::string> want;
  for (const auto& p : m_sites->chapterParagraphs(SiteKind::gbk, 1, 1)) want.push_back("\u3000\u3000" + p);
  want.push_back("<img src=\"0.png\">");
  want.push_back("<img src=\"1.jpg\">");
  EXPECT_EQ(std::vector<std::string>(r.lines.begin() + kChapters + 2, r.lines.end()), want);
  EXPECT_EQ(r.err.find("取不到"), std::string::npos) << r.err;

  // A rule program's own fetches (operator 4) use the same proxy.
  m_state.write("fetch.txt", "{{4}}(x){{t}}" + chapter + "\r\n");
  m_state.write("input.txt", "x");
  Result run = cli({"rule", "run", (m_state / "fetch.txt").string(), (m_state / "input.txt").string()});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string page =
      m_sites->page(SiteKind::gbk, chapter.substr(m_sites->baseUrl(SiteKind::gbk).size() - 1))->body;
  std::erase(page, '\r');
  std::erase(page, '\n');
  EXPECT_EQ(run.lines, std::vector<std::string>{page});
}

}  // namespace
