#include <gtest/gtest.h>

#include "search/search_thread.h"
#include "search_support.h"
#include "support/http_server.h"
#include "text/codec.h"

using namespace tml;
using namespace tml::search;
using search::test::Gate;
using search::test::listPage;
using search::test::listRule;
using search::test::Recorder;
using search::test::RuleSpec;

namespace {

SearchTiming fast() {
  SearchTiming t;
  t.cycle = std::chrono::milliseconds(1);
  t.fetchTimeoutMs = 5000;
  return t;
}

SearchRule toRule(const RuleSpec& spec) {
  auto rules = parseSearchRules(search::test::record(spec));
  EXPECT_EQ(rules.size(), 1u);
  return rules.at(0);
}

SearchRequest request(SearchType type, std::string key, std::vector<RuleSpec> specs, bool exact = false,
                      int slots = 5) {
  SearchRequest r{type, std::move(key), exact, slots, {}};
  for (const auto& s : specs) r.rules.push_back(toRule(s));
  return r;
}

// Runs a search to its end and returns its notices.
std::vector<std::string> run(SearchRequest req, SearchTiming timing = fast()) {
  Recorder rec;
  TThreadSearch search(1, std::move(req), timing, nullptr, rec);
  EXPECT_TRUE(rec.waitEnd());
  return rec.log();
}

}  // namespace

TEST(SearchWorkers, GbkAndUtf8SitesByNameAndAuthor) {
  tml::test::HttpServer server;
  server.get("/gbk/s", [](const httplib::Request& req, httplib::Response& res) {
    // The raw key arrives as GBK, the encoded key as UTF-8.
    EXPECT_EQ(req.get_param_value("k"), text::utf8ToGbk("星海"));
    EXPECT_EQ(req.get_param_value("e"), "星海");
    res.set_content(
        listPage({{"星海行", "林三", "第九章", "http://a/1/"}, {"月下", "星海", "终章", "http://a/2/"}}),
        "text/html; charset=gbk");
  });
  server.get("/utf/s", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<i>星海 记 |  白七 |第一章|/b/3/</i>", "text/html; charset=utf-8");
  });
  auto gbk =
      listRule("书阁", "g", server.url("/gbk/s?k=[key]&e=[enkey]"), server.url("/gbk/s?k=[key]&e=[enkey]"));
  auto utf = listRule("云阅", "u", server.url("/utf/s?q=[enkey]"), server.url("/utf/s?q=[enkey]"));
  utf.s[4] = "{{0}}2{{t}}";  // the page is UTF-8: convert it first
  utf.s[9] = "[webpath]x$4";

  EXPECT_EQ(run(request(SearchType::ByName, "星海", {gbk, utf}, false, 1)),
            (std::vector<std::string>{"hit|星海行|书阁|林三|第九章|http://a/1/", "site|书阁",
                                      "hit|星海 记|云阅|白七|第一章|" + server.url("/utf/") + "x/b/3/",
                                      "site|云阅", "end"}));
  EXPECT_EQ(run(request(SearchType::ByAuthor, "星海", {gbk}, false, 1)),
            (std::vector<std::string>{"hit|月下|书阁|星海|终章|http://a/2/", "site|书阁", "end"}));
}

TEST(SearchWorkers, CandidateTestKeepsCaseAndKeyUntrimmed) {
  tml::test::HttpServer server;
  server.getBody("/s", listPage({{"书一", "ABCD", "", "u1"},
                                 {"书二", "abc", "", "u2"},
                                 {"书三", " ABC ", "", "u3"},
                                 {"书四", "xABC", "", "u4"}}));
  auto rule = listRule("站", "k", "", server.url("/s"));
  struct Case {
    const char* key;
    bool exact;
    std::vector<std::string> urls;
  } cases[] = {
      {"ABC", false, {"u1", "u3", "u4"}},
      {"ABC", true, {"u3"}},  // the expansion is trimmed, so " ABC " equals the key
      {"abc", false, {"u2"}},
      {" ABC", false, {}},  // the key keeps its blank; no trimmed field starts with one
  };
  for (const auto& c : cases) {
    std::vector<std::string> urls;
    for (const auto& e : run(request(SearchType::ByAuthor, c.key, {rule}, c.exact)))
      if (e.starts_with("hit|")) urls.push_back(e.substr(e.rfind('|') + 1));
    EXPECT_EQ(urls, c.urls) << c.key << " exact " << c.exact;
  }
}

TEST(SearchWorkers, TemplatesKeepMissingGroupsAndUseTheirOwnWebpath) {
  tml::test::HttpServer server;
  server.getBody("/one/a/s", text::utf8ToGbk("<i>书|甲|1|</i>"));
  server.getBody("/two/b/c/s", text::utf8ToGbk("<i>书|乙|2|</i>"));
  RuleSpec two = listRule("二", "b", server.url("/two/b/c/s?q=[enkey]"));
  RuleSpec one = listRule("一", "a", server.url("/one/a/s?q=[enkey]"));
  for (RuleSpec* r : {&one, &two}) {
    r->s[5] = "<i>([^|]*)\\|([^|]*)\\|";  // two groups
    r->s[8] = "$3-$2";
    r->s[9] = "[webpath]$1";
  }
  auto log = run(request(SearchType::ByName, "书", {one, two, one, two}, false, 4));
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"end", "hit|书|一|甲|$3-甲|" + server.url("/one/a/") + "书",
                                           "hit|书|一|甲|$3-甲|" + server.url("/one/a/") + "书",
                                           "hit|书|二|乙|$3-乙|" + server.url("/two/b/c/") + "书",
                                           "hit|书|二|乙|$3-乙|" + server.url("/two/b/c/") + "书", "site|一",
                                           "site|一", "site|二", "site|二"}));
}

TEST(SearchWorkers, FailingSlowAndBrokenSitesStillFinish) {
  tml::test::HttpServer server;
  server.get("/slow", [&](const httplib::Request&, httplib::Response&) { server.stallUntilStopped(); });
  server.get("/bad", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  server.getBody("/ok", text::utf8ToGbk("<i>书|甲|1|u</i>"));
  auto broken = listRule("坏式", "e", server.url("/ok"));
  broken.s[5] = "(unclosed";
  SearchTiming timing = fast();
  timing.fetchTimeoutMs = 200;
  auto log =
      run(request(SearchType::ByName, "书",
                  {listRule("慢", "s", server.url("/slow")), listRule("错", "b", server.url("/bad")),
                   listRule("关", "c", "http://127.0.0.1:" + std::to_string(tml::test::closedPort()) + "/"),
                   listRule("空", "n", ""), broken, listRule("好", "o", server.url("/ok"))},
                  false, 6),
          timing);
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"end", "hit|书|好|甲|1|u", "site|关", "site|坏式", "site|好",
                                           "site|慢", "site|空", "site|错"}));
}

TEST(SearchWorkers, NoRulesEndsAtOnce) {
  EXPECT_EQ(run(request(SearchType::ByName, "x", {})), (std::vector<std::string>{"end"}));
}

TEST(SearchController, FiveSlotsDealTwelveRulesInThreeWaves) {
  tml::test::HttpServer server;
  server.getBody("/s", text::utf8ToGbk("<i>书|甲|1|u</i>"));
  std::vector<RuleSpec> specs;
  for (int i = 0; i < 12; ++i)
    specs.push_back(listRule("站" + std::to_string(i), "k" + std::to_string(i), server.url("/s")));
  Recorder rec;
  {
    TThreadSearch search(1, request(SearchType::ByName, "书", specs), fast(), nullptr, rec);
    ASSERT_TRUE(rec.waitEnd());
  }
  std::map<std::size_t, long> expected;
  for (std::size_t i = 0; i < 12; ++i) expected[i] = i < 5 ? 0 : i < 10 ? 51 : 102;
  EXPECT_EQ(rec.started(), expected);
  // Each of the first ten slots was given up only after more than 50 cycles
  // (whenever its page came back); the search did not wait that long for the
  // last two once they had ended.
  auto released = rec.released();
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(released[i], i < 5 ? 51 : 102) << i;
  EXPECT_EQ(rec.hits().size(), 12u);
  EXPECT_EQ(rec.log().back(), "end");
}

TEST(SearchController, StopLeavesShownRowsAndSilencesTheRest) {
  tml::test::HttpServer server;
  Gate gate;
  server.getBody("/fast", text::utf8ToGbk("<i>书|甲|1|fast</i>"));
  server.get("/held", [&](const httplib::Request&, httplib::Response& res) {
    gate.wait();
    res.set_content(text::utf8ToGbk("<i>书|乙|1|held</i>"), "text/html");
  });
  Recorder rec;
  auto search = std::make_unique<TThreadSearch>(
      1,
      request(SearchType::ByName, "书",
              {listRule("快", "f", server.url("/fast")), listRule("慢", "h", server.url("/held"))}),
      fast(), nullptr, rec);
  ASSERT_TRUE(rec.waitFor("site|快"));
  EXPECT_TRUE(search->running());
  search->stop();
  EXPECT_FALSE(search->running());
  const auto atStop = rec.log();
  gate.open();
  search->stop();  // a second stop does nothing
  search.reset();  // joins every thread
  EXPECT_EQ(rec.log(), atStop);
  EXPECT_EQ(atStop, (std::vector<std::string>{"hit|书|快|甲|1|fast", "site|快", "end"}));
}

TEST(SearchController, ExactSwitchIsReadWhenCandidatesAreCompared) {
  tml::test::HttpServer server;
  Gate gate;
  server.get("/s", [&](const httplib::Request&, httplib::Response& res) {
    gate.wait();
    res.set_content(text::utf8ToGbk("<i>星海|a|1|long</i><i>星|a|1|same</i>"), "text/html");
  });
  Recorder rec;
  TThreadSearch search(1, request(SearchType::ByName, "星", {listRule("站", "k", server.url("/s"))}), fast(),
                       nullptr, rec);
  search.setExact(true);
  gate.open();
  ASSERT_TRUE(rec.waitEnd());
  EXPECT_EQ(rec.hits(), (std::vector<std::string>{"hit|星|站|a|1|same"}));
}
