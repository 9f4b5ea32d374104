#include "download/soft_block.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "dev_server.h"
#include "download/blank_report.h"
#include "download/downloader.h"
#include "download_fixture.h"
#include "library/book_files.h"
#include "net/http_client.h"
#include "settings/settings_table.h"
#include "support/http_server.h"
#include "text/codec.h"
#include "text/readtxt.h"

using namespace tml;
using namespace tml::download;
using namespace std::chrono_literals;
using test::gbk;

namespace {

// The events a report is made of, and the end of the job.
class Events : public DownloadEvents {
 public:
  void downloadStatus(WorkerId, const std::string& text) override {
    std::lock_guard lock(m_mutex);
    m_statuses.push_back(text);
  }
  void chapterStored(WorkerId, library::Id id, std::int64_t) override {
    std::lock_guard lock(m_mutex);
    m_stored.push_back(id);
  }
  void chapterBlank(WorkerId, library::Id id, BlankReason reason, const std::string&) override {
    std::lock_guard lock(m_mutex);
    m_blank[id] = reason;
    m_report.add(id, reason);
  }
  void downloadFinished(WorkerId id) override {
    std::lock_guard lock(m_mutex);
    m_finished = id;
    m_cv.notify_all();
  }
  bool waitAndEnd(Downloader& d) {
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, 60s, [&] { return m_finished != 0; })) return false;
    const WorkerId id = std::exchange(m_finished, 0);
    lock.unlock();
    return d.enddown(id).has_value();
  }
  std::vector<std::string> statuses() {
    std::lock_guard lock(m_mutex);
    return m_statuses;
  }
  std::vector<library::Id> stored() {
    std::lock_guard lock(m_mutex);
    return m_stored;
  }
  std::map<library::Id, BlankReason> blank() {
    std::lock_guard lock(m_mutex);
    return m_blank;
  }
  BlankReport report() {
    std::lock_guard lock(m_mutex);
    return m_report;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_statuses;
  std::vector<library::Id> m_stored;
  std::map<library::Id, BlankReason> m_blank;
  BlankReport m_report;
  WorkerId m_finished = 0;
};

std::string siteRulesText(const std::string& key, const std::vector<std::string>& fields) {
  std::string rec = "<dw><wk>" + key + "</wk>";
  for (std::size_t i = 0; i < 11; ++i) {
    const std::string n = std::to_string(i);
    rec += "<s" + n + ">" + (i < fields.size() ? fields[i] : "") + "</s" + n + ">";
  }
  return gbk(rec + "</dw>\r\n");
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(SoftBlockCheck, ThrottlePhrasesMarkOnlyShortTextsAndSameTextsOnlyUnderOtherAddresses) {
  const std::vector<std::string> defaults = blockwordsOf(nullptr);
  EXPECT_EQ(defaults,
            (std::vector<std::string>{"访问太频繁", "请稍后再试", "您的访问过于频繁", "503 Service"}));
  SoftBlockCheck check(defaults);
  struct Case {
    const char* what;
    std::string text;  // UTF-8
    bool blocked;
  } cases[] = {
      {"a throttle page", "您的访问过于频繁，请稍后再试。", true},
      {"an English one", "503 Service Temporarily Unavailable", true},
      {"an author's short notice", "今天请假一天，明天补更。", false},
      {"499 characters with a phrase", repeat("字", 494) + "请稍后再试", true},
      {"500 characters with a phrase", repeat("字", 495) + "请稍后再试", false},
      {"a chapter where a character says it", repeat("他说：", 200) + "请稍后再试", false},
      {"half-width letters count too", repeat("a", 494) + "请稍后再试", true},
      {"spaces and line breaks count nothing", repeat(" \r\n", 600) + "请稍后再试", true},
  };
  for (const Case& c : cases) {
    const std::string text = gbk(c.text);
    EXPECT_EQ(check.check("http://p.q/1.html", text, text::zishutj(text)).has_value(), c.blocked) << c.what;
  }

  // A phrase is found at character boundaries only: "问" is CE CA in GBK,
  // which the bytes of "拔拾" (B0 CE, CA B0) hold across their two halves.
  const SoftBlockCheck wen({"问"});
  const std::string across = "\xB0\xCE\xCA\xB0";
  ASSERT_EQ(text::gbkToUtf8(across), "拔拾");
  EXPECT_FALSE(wen.check("http://p.q/1.html", across, 2));
  EXPECT_TRUE(wen.check("http://p.q/1.html", across + gbk("问"), 3));

  // The same text under another address of the job is a page the site
  // serves for every chapter, however long; under the same address it is
  // the same chapter listed twice.
  const std::string page = gbk(repeat("本站正在维护，给各位书友带来不便，敬请谅解。", 40));
  const long long count = text::zishutj(page);
  ASSERT_GE(count, SoftBlockCheck::kShortText);
  EXPECT_FALSE(check.check("http://p.q/1.html", page, count));
  check.remember("http://p.q/1.html", page);
  EXPECT_FALSE(check.check("http://p.q/1.html", page, count));
  const auto why = check.check("http://p.q/2.html", page, count);
  ASSERT_TRUE(why);
  EXPECT_NE(why->find("http://p.q/1.html"), std::string::npos);
  EXPECT_FALSE(check.check("http://p.q/2.html", page + "x", count));

  // The option's own phrases: split at "|", trimmed, empty ones dropped.
  test::TempProgramFolder dir;
  settings::SettingsTable table(dir.path() / "config/set.ini", "");
  table.set(settings::blockwords, " 休息一下 ||稍候| ");
  EXPECT_EQ(blockwordsOf(&table), (std::vector<std::string>{"休息一下", "稍候"}));
  table.set(settings::blockwords, "");
  SoftBlockCheck none(blockwordsOf(&table));
  const std::string throttle = gbk("您的访问过于频繁，请稍后再试。");
  EXPECT_FALSE(none.check("http://p.q/1.html", throttle, text::zishutj(throttle)));
}

TEST(BlankReport, GroupsTheWorkersReasonsAndCountsEachChapterOnce) {
  struct Case {
    BlankReason reason;
    BlankGroup group;
  } cases[] = {
      {BlankReason::NoRule, BlankGroup::NoRule},
      {BlankReason::FetchFailed, BlankGroup::FetchFailed},
      {BlankReason::HostGivenUp, BlankGroup::FetchFailed},
      {BlankReason::EmptyAfterRules, BlankGroup::EmptyAfterRules},
      {BlankReason::RuleLimit, BlankGroup::EmptyAfterRules},
      {BlankReason::SoftBlock, BlankGroup::SoftBlock},
      {BlankReason::StoreFailed, BlankGroup::Other},
      {BlankReason::WorkFailed, BlankGroup::Other},
      {BlankReason::LibraryUnavailable, BlankGroup::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(blankGroupOf(c.reason), c.group) << blankReasonText(c.reason);

  BlankReport report;
  EXPECT_EQ(report.text(), "更新完成，没有空白章节");
  report.add(7, BlankReason::SoftBlock);
  report.add(3, BlankReason::FetchFailed);
  report.add(4, BlankReason::HostGivenUp);
  report.add(5, BlankReason::NoRule);
  EXPECT_EQ(report.text(), "更新完成，4章空白：无规则1，下载失败2，疑似限流1");
  // A chapter told twice counts once, under its last reason.
  report.add(7, BlankReason::StoreFailed);
  EXPECT_EQ(report.blankChapters(), 4);
  EXPECT_EQ(report.count(BlankGroup::SoftBlock), 0);
  EXPECT_EQ(report.text(), "更新完成，4章空白：无规则1，下载失败2，其他1");
  // The whole book's trouble is told apart from its chapters'.
  report.add(0, BlankReason::FetchFailed);
  EXPECT_EQ(report.text(), "更新完成，目录下载失败，4章空白：无规则1，下载失败2，其他1");
  report.clear();
  report.add(0, BlankReason::NoRule);
  EXPECT_EQ(report.blankChapters(), 0);
  EXPECT_EQ(report.text(), "更新完成，目录无规则");
}

namespace {

// A book of kChapters chapters on the in-process server, fetched three at a
// time; each request records how many chapter requests were under way when
// it came.
struct SoftBlockWorkerTest : ::testing::Test {
  static constexpr int kChapters = 12;
  test::HttpServer server;
  test::LibraryFixture lib{server.url("/b/index.html")};
  rules::SiteRuleStore store;
  Events events;
  std::mutex m;
  std::condition_variable cv;
  int inFlight = 0;
  bool threeAtOnce = false;
  bool waitForCompany = false;
  std::map<int, int> inFlightAtStart;  // chapter number -> requests under way with it

  SoftBlockWorkerTest() {
    store.replace(std::make_shared<rules::SiteRules>(siteRulesText(
        rules::geturlkey(server.baseUrl()), {"test", "", "<a href='(\\d+)\\.html'>([^<]*)</a>", "$2",
                                             "[webpath]$1.html", "", "", "{{3}}</?div[^>]*>{{t}}"})));
    std::string toc;
    for (int i = 1; i <= kChapters; ++i)
      toc += "<a href='" + std::to_string(i) + ".html'>第" + std::to_string(i) + "章</a>";
    server.getBody("/b/index.html", gbk(toc));
  }
  void serve(std::function<std::string(int)> body) {
    server.get(R"(/b/\d+\.html)", [this, body](const httplib::Request& req, httplib::Response& res) {
      const int n = std::stoi(req.path.substr(3));
      {
        std::unique_lock lock(m);
        inFlightAtStart[n] = ++inFlight;
        // The first three pages are answered once all three are asked for,
        // so the job is seen fetching several at once before the site
        // pushes back. (Once: the first answered lowers inFlight again.)
        if (inFlight >= 3) threeAtOnce = true;
        cv.notify_all();
        if (n <= 3) cv.wait_for(lock, 5s, [&] { return threeAtOnce; });
        // Later pages wait a little for company, so a host still allowed
        // several at once is seen with several under way.
        if (n > 3 && waitForCompany) cv.wait_for(lock, 100ms, [&] { return inFlight >= 2; });
      }
      res.set_content(gbk(body(n)), "text/html");
      std::lock_guard lock(m);
      --inFlight;
    });
  }
  void run(const settings::SettingsTable* settings = nullptr) {
    WorkerEnv env{lib.paths, &store, settings};
    env.pace = DownloadPace{3, 0};
    Downloader downloader(env, events);
    ASSERT_TRUE(downloader.start({lib.bookId, "星海行", DownMode::Full, server.url("/b/index.html"), {}}));
    ASSERT_TRUE(events.waitAndEnd(downloader));
  }
  library::Chapter chapter(int n) { return lib.chapters()[static_cast<std::size_t>(n - 1)]; }
};

}  // namespace

TEST_F(SoftBlockWorkerTest, AThrottlePageStaysBlankAndLeavesTheHostOneAtATime) {
  // Chapter 1 is an author's short notice; from chapter 2 on the site says
  // to slow down.
  serve([](int n) {
    return n == 1 ? "<div>今天请假一天，明天补更。</div>" : "<div>您的访问过于频繁，请稍后再试。</div>";
  });
  waitForCompany = true;
  run();
  EXPECT_GT(chapter(1).zishutongji, 0);
  const auto blank = events.blank();
  EXPECT_EQ(blank.size(), static_cast<std::size_t>(kChapters - 1));
  for (int n = 2; n <= kChapters; ++n) {
    const library::Chapter c = chapter(n);
    EXPECT_EQ(c.zishutongji, 0) << n;
    EXPECT_FALSE(std::filesystem::exists(library::chapterTextPath(lib.paths, lib.bookId, c.zhangjieId))) << n;
    EXPECT_TRUE(blank.count(c.zhangjieId) && blank.at(c.zhangjieId) == BlankReason::SoftBlock) << n;
  }
  const auto statuses = events.statuses();
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "疑似被限流：第2章"), statuses.end());
  EXPECT_EQ(events.report().text(), "更新完成，11章空白：疑似限流11");
  // Before the block three pages were under way at once. Up to twice as
  // many pages as fetch at once are asked for ahead, so chapters 3 to 7 may
  // have been under way before chapter 2 was seen; the pages asked for
  // after it (from chapter 8 on) come one at a time.
  std::lock_guard lock(m);
  EXPECT_EQ(std::max({inFlightAtStart[1], inFlightAtStart[2], inFlightAtStart[3]}), 3);
  for (int n = 8; n <= kChapters; ++n) EXPECT_EQ(inFlightAtStart[n], 1) << n;
}

TEST_F(SoftBlockWorkerTest, TheSamePageForManyChaptersIsStoredOnceAndOwnPhrasesCount) {
  // A long notice, the same for chapters 4 to 12; chapter 3 holds a phrase
  // of the user's own list.
  const std::string notice = "<div>" + repeat("本站正在维护，给各位书友带来不便，敬请谅解。", 40) + "</div>";
  serve([&](int n) {
    if (n == 3) return std::string("<div>服务器歇一会儿</div>");
    if (n >= 4) return notice;
    return "<div>第" + std::to_string(n) + "章的正文</div>";
  });
  test::TempProgramFolder dir;
  settings::SettingsTable table(dir.path() / "config/set.ini", "");
  table.set(settings::blockwords, "歇一会儿");
  run(&table);
  for (int n : {1, 2, 4}) EXPECT_GT(chapter(n).zishutongji, 0) << n;
  const auto blank = events.blank();
  EXPECT_EQ(blank.size(), static_cast<std::size_t>(kChapters - 3));
  for (int n = 5; n <= kChapters; ++n) EXPECT_EQ(chapter(n).zishutongji, 0) << n;
  EXPECT_EQ(chapter(3).zishutongji, 0);
  for (const auto& [id, reason] : blank) EXPECT_EQ(reason, BlankReason::SoftBlock);
  EXPECT_EQ(events.report().text(), "更新完成，9章空白：疑似限流9");
}

// Against the dev server's throttling route: each address answers N chapter
// pages, then only its "please slow down" page or its notice.
TEST(DemoSiteSoftBlock, ChaptersAfterTheSiteStartsBlockingStayBlankAndAreFetchedNextTime) {
  struct Case {
    devserver::SoftBlockPage page;
    int stored;  // of 12; the notice is stored once, for the first chapter it stood for
  } cases[] = {{devserver::SoftBlockPage::throttle, 5}, {devserver::SoftBlockPage::notice, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.page));
    test::TempDir root;
    devserver::DevServer dev;
    devserver::DevServerOptions options = test::demoServerOptions(root, 12);
    options.softBlockAfter = 5;
    options.softBlockPage = c.page;
    std::string error;
    ASSERT_TRUE(dev.start(options, &error)) << error;
    rules::SiteRuleStore store;
    store.replace(std::make_shared<rules::SiteRules>(devserver::siteRulesForPort(dev.sites().port())));

    for (auto kind : {devserver::SiteKind::gbk, devserver::SiteKind::utf8}) {
      test::LibraryFixture lib;
      Events events;
      Downloader downloader(WorkerEnv{lib.paths, &store, nullptr}, events);
      const std::string toc = dev.sites().tocUrl(kind, 1);
      const library::Id book = lib.addBook(dev.sites().bookName(kind, 1), toc);
      ASSERT_TRUE(downloader.start({book, "", DownMode::Full, toc, {}}));
      ASSERT_TRUE(events.waitAndEnd(downloader));
      const auto chapters = lib.chapters(book);
      ASSERT_EQ(chapters.size(), 12u);
      int stored = 0;
      for (const auto& ch : chapters) stored += ch.zishutongji > 0;
      EXPECT_EQ(stored, c.stored);
      EXPECT_EQ(events.report().count(BlankGroup::SoftBlock), 12 - c.stored);
      EXPECT_EQ(events.report().blankChapters(), 12 - c.stored);
      // What stayed blank is what the next update fetches.
      EXPECT_EQ(lib.db->blankChapters(book)->size(), static_cast<std::size_t>(12 - c.stored));
    }
    net::closeIdleConnections();
  }
}
