// tomeloft-cli pack update and rule site against tomeloft-devserver, as
// separate processes: the demo rules fetched from the service read every
// generated site.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sites.h"
#include "support/temp_dir.h"

namespace {

using tml::devserver::SiteKind;

// A child process whose stdout is read through a pipe; stderr is kept apart.
class Child {
 public:
  explicit Child(std::vector<std::string> argv, const std::string& errFile = "/dev/null") {
    int fds[2];
    if (::pipe(fds) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(fds[1], 1);
      if (!std::freopen(errFile.c_str(), "w", stderr)) ::_exit(126);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    m_out = ::fdopen(fds[0], "r");
  }
  ~Child() {
    if (m_pid > 0 && m_status < 0) {
      ::kill(m_pid, SIGTERM);
      wait();
    }
    if (m_out) std::fclose(m_out);
  }
  std::string line() {
    char buf[4096];
    if (!m_out || !std::fgets(buf, sizeof buf, m_out)) return {};
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  std::string rest() {
    std::string all;
    char buf[4096];
    std::size_t n;
    while (m_out && (n = std::fread(buf, 1, sizeof buf, m_out)) > 0) all.append(buf, n);
    return all;
  }
  int wait() {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return m_status;
  }

 private:
  pid_t m_pid = -1;
  int m_status = -1;
  FILE* m_out = nullptr;
};

struct Result {
  int code;
  std::vector<std::string> lines;
  std::string err;
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, sep);) out.push_back(part);
  return out;
}

class RuleSiteE2e : public ::testing::Test {
 protected:
  static constexpr int kChapters = 40;

  void SetUp() override {
    m_server = std::make_unique<Child>(
        std::vector<std::string>{TML_DEVSERVER, "--root", m_state.path().string(), "--port", "0", "--books",
                                 "1", "--chapters", std::to_string(kChapters)});
    const auto head = split(m_server->line(), '\t');
    ASSERT_EQ(head.size(), 2u);
    ASSERT_EQ(head[0], "service");
    m_serviceUrl = head[1];
    const auto port = std::stoi(m_serviceUrl.substr(m_serviceUrl.rfind(':') + 1));
    m_sites = std::make_unique<tml::devserver::DevSites>(port, 1, kChapters);
    for (const auto& expected : m_sites->bookLines()) ASSERT_EQ(m_server->line(), expected);
    m_home.write("config/install.ini", "[install]\r\nserviceurl=" + m_serviceUrl + "\r\n");
  }

  Result cli(std::vector<std::string> args) {
    args.insert(args.begin(), TML_CLI);
    args.push_back("--home");
    args.push_back(m_home.path().string());
    const std::string errFile = (m_state / "cli.err").string();
    Child p(args, errFile);
    const std::string out = p.rest();
    Result r{p.wait(), split(out, '\n'), m_state.read("cli.err")};
    return r;
  }

  tml::test::TempDir m_state;
  tml::test::TempProgramFolder m_home;
  std::unique_ptr<Child> m_server;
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

}  // namespace
