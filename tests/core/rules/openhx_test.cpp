#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "rules/rule_expr.h"
#include "support/http_server.h"

namespace tml::rules {
namespace {

class Openhx : public ::testing::Test {
 protected:
  Openhx() {
    m_server.getBody("/b/c77.txt", "<div>\xC4\xE3\r\n\xBA\xC3</div>\n<a href='../d/e/p.html'>next</a>");
    m_server.getBody("/d/e/p.html", "<p>page two</p>");
    m_server.get("/missing.txt", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  }
  test::HttpServer m_server;
};

TEST_F(Openhx, FollowsTheLinkAndTracksTheFolder) {
  RuleContext context;
  context.webpath = m_server.url("/b/");
  const std::string page = "<script src='/c/77.js'></script>";
  EXPECT_EQ(guizstr(context, page, "{{4}}src='/c/(\\d+)\\.js'{{t}}[webpath]c$1.txt"),
            "<div>\xC4\xE3\xBA\xC3</div><a href='../d/e/p.html'>next</a>");
  EXPECT_EQ(context.webpath, m_server.url("/b/"));

  // A second hop from the fetched page, then a cut of what it brought.
  const std::string program =
      "{{4}}src='/c/(\\d+)\\.js'{{t}}[webpath]c$1.txt\r\n"
      "{{4}}href='\\.\\./(.*?)'{{t}}" +
      m_server.url("/") +
      "$1\r\n"
      "{{1}}<p>{{t}}</p>";
  context.webpath = m_server.url("/b/");
  EXPECT_EQ(guizstr(context, page, program), "<p>page two</p>");
  EXPECT_EQ(context.webpath, m_server.url("/d/e/"));
}

TEST_F(Openhx, EveryFailureGivesEmptyText) {
  struct Case {
    const char* name;
    std::string program;
  };
  const std::string page = "<a href='x'>a</a>";
  const Case cases[] = {
      {"no match", "{{4}}src='(\\d+)'{{t}}" + m_server.url("/b/c$1.txt")},
      {"empty address", "{{4}}<a href='x'>(z?)a</a>{{t}}$1"},
      {"invalid expression", "{{4}}href=('{{t}}" + m_server.url("/b/c77.txt")},
      {"failed fetch", "{{4}}href{{t}}" + m_server.url("/missing.txt")},
      {"refused connection", "{{4}}href{{t}}http://127.0.0.1:" + std::to_string(test::closedPort()) + "/a"},
  };
  for (const Case& c : cases) {
    RuleContext context;
    EXPECT_EQ(guizstr(context, page, c.program), "") << c.name;
  }
  EXPECT_EQ(m_server.requestCount(), 1u);  // only the 404 reached the server
}

TEST_F(Openhx, FetchesWithTheContextsLimitsAndCancelFlag) {
  m_server.get("/stall.txt", [this](const httplib::Request&, httplib::Response&) { m_server.stallUntilStopped(); });
  const std::string page = "<a href='x'>a</a>";

  // A worker whose owner shuts down gets no page and sends nothing.
  std::atomic<bool> shutdown{true};
  RuleContext cancelled;
  cancelled.cancel = &shutdown;
  EXPECT_EQ(guizstr(cancelled, page, "{{4}}href{{t}}" + m_server.url("/b/c77.txt")), "");
  EXPECT_EQ(cancelled.webpath, m_server.url("/b/"));
  EXPECT_EQ(m_server.requestCount(), 0u);

  // The read time-out is the context's, not the default half minute.
  RuleContext limited;
  limited.fetchLimits.readTimeoutMs = 300;
  EXPECT_EQ(guizstr(limited, page, "{{4}}href{{t}}" + m_server.url("/stall.txt")), "");
  EXPECT_EQ(m_server.requestCount(), 1u);
}

}  // namespace
}  // namespace tml::rules
