#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "dev_server.h"
#include "download/downloader.h"
#include "download/fetch_pool.h"
#include "download/host_failures.h"
#include "download/library_lock.h"
#include "download/update_all.h"
#include "download_fixture.h"
#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "net/http_client.h"
#include "rules/site_rule.h"
#include "settings/settings_table.h"
#include "support/http_server.h"
#include "support/tsv.h"
#include "text/readtxt.h"

using namespace tml;
using namespace tml::download;
using namespace std::chrono_literals;
using test::gbk;

namespace {

// Records every event in order and lets the test wait for the end.
class Recorder : public DownloadEvents {
 public:
  void downloadStatus(WorkerId, const std::string& text) override {
    add("status:" + text);
    if (onStatus) onStatus(text);
  }
  void chapterStored(WorkerId, library::Id id, std::int64_t count) override {
    add("stored:" + std::to_string(id) + "=" + std::to_string(count));
  }
  void chapterBlank(WorkerId, library::Id id, BlankReason reason, const std::string& detail) override {
    std::lock_guard lock(m_mutex);
    m_blanks.push_back({id, reason, detail});
  }
  void libraryBusy(WorkerId) override { add("busy"); }
  void downloadFinished(WorkerId id) override {
    std::lock_guard lock(m_mutex);
    m_log.push_back("finished");
    m_finished = id;
    m_cv.notify_all();
  }
  // Waits for downloadFinished and runs enddown as a window would.
  bool waitAndEnd(Downloader& d) {
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, 30s, [&] { return m_finished != 0; })) return false;
    WorkerId id = std::exchange(m_finished, 0);
    lock.unlock();
    return d.enddown(id).has_value();
  }
  std::vector<std::string> statuses() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& e : m_log) {
      if (e.rfind("status:", 0) == 0) out.push_back(e.substr(7));
    }
    return out;
  }
  std::vector<std::string> log() const {
    std::lock_guard lock(m_mutex);
    return m_log;
  }
  void clear() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
    m_blanks.clear();
  }
  // Runs on the worker's thread after each status is recorded; set before the
  // worker starts.
  std::function<void(const std::string&)> onStatus;
  struct Blank {
    library::Id id;
    BlankReason reason;
    std::string detail;
  };
  std::vector<Blank> blanks() const {
    std::lock_guard lock(m_mutex);
    return m_blanks;
  }

 private:
  void add(std::string e) {
    std::lock_guard lock(m_mutex);
    m_log.push_back(std::move(e));
  }
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_log;
  std::vector<Blank> m_blanks;
  WorkerId m_finished = 0;
};

std::string siteRulesText(const std::string& key, const std::vector<std::string>& fields) {
  std::string rec = "<dw><wk>" + key + "</wk>";
  for (std::size_t i = 0; i < 11; ++i) {
    std::string n = std::to_string(i);
    rec += "<s" + n + ">" + (i < fields.size() ? fields[i] : "") + "</s" + n + ">";
  }
  return gbk(rec + "</dw>\r\n");
}

std::string html(const std::string& utf8) { return gbk(utf8); }

// One chapter page at a time, as the tests of request order need.
WorkerEnv oneAtATime(WorkerEnv env) {
  env.pace = DownloadPace{1, 0};
  return env;
}

const std::string kPng("\x89PNG\r\n\x1a\n-image-", 15);

struct WorkerTest : ::testing::Test {
  test::HttpServer server;
  test::LibraryFixture lib{server.url("/b/index.html")};
  rules::SiteRuleStore store;
  Recorder events;
  std::unique_ptr<Downloader> downloader;

  WorkerTest() {
    store.replace(std::make_shared<rules::SiteRules>(siteRulesText(
        rules::geturlkey(server.baseUrl()),
        {"test", "{{1}}<ul>{{t}}</ul>", "<a href='(\\d+)\\.html'>([^<]*)</a>", "$2", "[webpath]$1.html", "",
         "", "{{3}}</?div[^>]*>{{t}}", "<img src=\"([^\"]+)\">", "[webpath]$1", "{{2}}<br>{{t}}#13#10"})));
    server.getBody("/b/index.html",
                   html("<p><a href='9.html'>outside the list</a></p><ul><a href='1.html'>第1章</a>"
                        "<a href='2.html'>第2章</a><a href='1.html'>重复</a><a href='3.html'>坏页</a>"
                        "<a href='4.html'>空白</a><a href='5.html'>图片</a></ul>"));
    server.getBody("/b/1.html", html("<div id=c>甲一<br>甲二</div>"));
    server.getBody("/b/2.html", html("<div>乙</div>"));
    server.get("/b/3.html", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server.getBody("/b/4.html", html("<div></div>"));
    server.getBody("/b/5.html", html("<div>图<img src=\"i/a.png\">中<img src=\"i/a.png\">尾"
                                     "<img src=\"../../../../etc/evil.png\"></div>"));
    server.getBody("/b/i/a.png", kPng, "image/png");
    server.getBody("/etc/evil.png", kPng, "image/png");
    downloader = std::make_unique<Downloader>(oneAtATime(WorkerEnv{lib.paths, &store, nullptr}), events);
  }

  DownloadJob job(DownMode mode, std::vector<library::Id> ids = {}) {
    return {lib.bookId, "星海行", mode, server.url("/b/index.html"), std::move(ids)};
  }
  void run(DownloadJob j) {
    ASSERT_TRUE(downloader->start(std::move(j)));
    ASSERT_TRUE(events.waitAndEnd(*downloader));
    EXPECT_FALSE(downloader->running());
  }
  library::Chapter chapterNamed(const std::string& name) {
    for (const auto& c : lib.chapters()) {
      if (c.zhangjieName == name) return c;
    }
    ADD_FAILURE() << name;
    return {};
  }
  std::string fileOf(const library::Chapter& c) {
    std::string bytes;
    fs::readFile(library::chapterTextPath(lib.paths, lib.bookId, c.zhangjieId), bytes);
    return bytes;
  }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.path);
    return out;
  }
};

}  // namespace

TEST_F(WorkerTest, FullUpdateMergesFetchesAndStoresInOrder) {
  run(job(DownMode::Full));
  EXPECT_EQ(events.statuses(),
            (std::vector<std::string>{status::kToc, status::kSelect, "更新章节 第1章...", "更新章节 第2章...",
                                      "更新章节 坏页...", "更新章节 空白...", "更新章节 图片..."}));
  EXPECT_EQ(events.log().back(), "finished");

  auto ch1 = chapterNamed("第1章");
  EXPECT_EQ(fileOf(ch1), gbk("甲一\r\n甲二\r\n"));
  EXPECT_EQ(ch1.zishutongji, 4);
  EXPECT_EQ(chapterNamed("第2章").zishutongji, 1);
  // A failing page and a page whose text ends up empty stay blank, without a file.
  for (const char* name : {"坏页", "空白"}) {
    auto c = chapterNamed(name);
    EXPECT_EQ(c.zishutongji, 0) << name;
    EXPECT_FALSE(std::filesystem::exists(library::chapterTextPath(lib.paths, lib.bookId, c.zhangjieId)));
  }
  EXPECT_EQ(lib.chapters().size(), 5u);  // the address listed twice is one chapter

  // Images: identical markup points both times to file 0, the second match
  // still writes file 1, and a page-supplied path never leaves the folder.
  auto img = chapterNamed("图片");
  const std::string b = std::to_string(lib.bookId), c = std::to_string(img.zhangjieId);
  const std::string tag0 = "<img src=\"" + b + "\\" + c + "\\0.png\">";
  EXPECT_EQ(fileOf(img), gbk("图" + tag0 + "中" + tag0 + "尾<img src=\"" + b + "\\" + c + "\\2.png\">\r\n"));
  const auto folder = library::chapterImageFolder(lib.paths, lib.bookId, img.zhangjieId);
  for (const char* f : {"0.png", "1.png", "2.png"}) {
    std::string bytes;
    EXPECT_TRUE(fs::readFile(folder / f, bytes) && bytes == kPng) << f;
  }
  EXPECT_FALSE(std::filesystem::exists(lib.dir / "etc"));
  EXPECT_FALSE(std::filesystem::exists(lib.paths.bookFolder(b) / "evil.png"));

  // A second update fetches the table of contents and the blank chapters only.
  server.clearRequests();
  events.clear();
  run(job(DownMode::Full));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/b/index.html", "/b/3.html", "/b/4.html"}));
  EXPECT_EQ(events.statuses(), (std::vector<std::string>{status::kToc, status::kSelect, "更新章节 坏页...",
                                                         "更新章节 空白..."}));
}

TEST_F(WorkerTest, SelectedAndBlankModes) {
  run(job(DownMode::Full));
  server.clearRequests();
  // Mode 1 fetches exactly the selected chapters, in paix order, text or not.
  run(job(DownMode::Selected, {chapterNamed("坏页").zhangjieId, chapterNamed("第1章").zhangjieId}));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/b/1.html", "/b/3.html"}));

  // Mode 1 without a selection ends after choosing; mode 2 does not merge.
  server.clearRequests();
  events.clear();
  run(job(DownMode::Selected));
  EXPECT_EQ(events.statuses(), (std::vector<std::string>{status::kSelect}));
  server.getBody("/b/4.html", html("<div>后来有了</div>"));
  run(job(DownMode::Blank));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/b/3.html", "/b/4.html"}));
  EXPECT_EQ(chapterNamed("空白").zishutongji, 4);
}

TEST_F(WorkerTest, NoRuleAndNothingToFetchEndQuietly) {
  DownloadJob j = job(DownMode::Full);
  j.muluUrl = "http://127.0.0.9:1/nowhere/";
  run(j);
  EXPECT_EQ(events.log(), (std::vector<std::string>{"finished"}));
  EXPECT_TRUE(lib.chapters().empty());

  // A book without chapters on its page and none blank: no chapter status, no write.
  events.clear();
  server.getBody("/b/index.html", html("<ul></ul>"));
  run(job(DownMode::Full));
  EXPECT_EQ(events.statuses(), (std::vector<std::string>{status::kToc, status::kSelect}));
  EXPECT_FALSE(std::filesystem::exists(library::bookFolder(lib.paths, lib.bookId)));
}

TEST_F(WorkerTest, ABookAddressWithACapitalSchemeIsDownloaded) {
  DownloadJob j = job(DownMode::Full);
  ASSERT_TRUE(j.muluUrl.starts_with("http://"));
  j.muluUrl.replace(0, 4, "HTTP");
  run(j);
  // The chapter addresses are built from the page's folder, so they keep the capital scheme.
  auto ch1 = chapterNamed("第1章");
  EXPECT_TRUE(ch1.zhangjieUrl.starts_with("HTTP://")) << ch1.zhangjieUrl;
  EXPECT_EQ(fileOf(ch1), gbk("甲一\r\n甲二\r\n"));
  EXPECT_EQ(ch1.zishutongji, 4);
  EXPECT_EQ(chapterNamed("第2章").zishutongji, 1);
}

TEST_F(WorkerTest, EveryChapterLeftBlankComesWithItsReason) {
  // The reasons the last run gave, by chapter id (0: the whole book).
  auto reasons = [&] {
    std::vector<std::pair<library::Id, BlankReason>> out;
    for (const auto& b : events.blanks()) out.emplace_back(b.id, b.reason);
    events.clear();
    return out;
  };
  run(job(DownMode::Full));
  const auto broken = chapterNamed("坏页").zhangjieId, empty = chapterNamed("空白").zhangjieId;
  const auto first = events.blanks();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0].detail.find("/b/3.html: HTTP error"), std::string::npos) << first[0].detail;
  EXPECT_EQ(reasons(), (std::vector<std::pair<library::Id, BlankReason>>{
                           {broken, BlankReason::FetchFailed}, {empty, BlankReason::EmptyAfterRules}}));

  // The table of contents fails: the book is named, its blank chapters still tried.
  server.get("/b/index.html", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  run(job(DownMode::Full));
  EXPECT_EQ(reasons(),
            (std::vector<std::pair<library::Id, BlankReason>>{{0, BlankReason::FetchFailed},
                                                              {broken, BlankReason::FetchFailed},
                                                              {empty, BlankReason::EmptyAfterRules}}));

  // Files that cannot be written: a file stands where the book's folder goes.
  server.getBody("/b/3.html", html("<div>丙</div>"));
  server.getBody("/b/4.html", html("<div>丁</div>"));
  std::filesystem::remove_all(library::bookFolder(lib.paths, lib.bookId));
  ASSERT_FALSE(fs::writeFileAtomic(library::bookFolder(lib.paths, lib.bookId), "x"));
  run(job(DownMode::Blank));
  const auto stored = events.blanks();
  EXPECT_EQ(reasons(), (std::vector<std::pair<library::Id, BlankReason>>{{broken, BlankReason::StoreFailed},
                                                                         {empty, BlankReason::StoreFailed}}));
  ASSERT_FALSE(stored.empty());
  EXPECT_NE(stored[0].detail.find(library::bookFolder(lib.paths, lib.bookId).string()), std::string::npos)
      << stored[0].detail;
  EXPECT_EQ(chapterNamed("坏页").zishutongji, 0);

  // No rule for the site, and a library that is gone: the whole book.
  DownloadJob noRule = job(DownMode::Full);
  noRule.muluUrl = "http://127.0.0.9:1/nowhere/";
  run(noRule);
  EXPECT_EQ(reasons(), (std::vector<std::pair<library::Id, BlankReason>>{{0, BlankReason::NoRule}}));
  std::filesystem::rename(lib.paths.libraryFile(), lib.dir / "away.dat");
  run(job(DownMode::Full));
  EXPECT_EQ(reasons(),
            (std::vector<std::pair<library::Id, BlankReason>>{{0, BlankReason::LibraryUnavailable}}));
  std::filesystem::rename(lib.dir / "away.dat", lib.paths.libraryFile());
}

TEST_F(WorkerTest, AChapterListTheLibraryRefusesIsReportedNotPassedOver) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(lib.paths.libraryFile().c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(
          raw, "CREATE TRIGGER refuse BEFORE INSERT ON book_zhangjie BEGIN SELECT RAISE(ABORT, 'full'); END",
          nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(raw);
  run(job(DownMode::Full));
  const auto blanks = events.blanks();
  ASSERT_EQ(blanks.size(), 1u);
  EXPECT_EQ(blanks[0].id, 0);
  EXPECT_EQ(blanks[0].reason, BlankReason::StoreFailed);
  EXPECT_NE(blanks[0].detail.find("5 chapters"), std::string::npos) << blanks[0].detail;
  EXPECT_TRUE(lib.chapters().empty());
}

namespace {

// Waits until the recorder has seen the status, or a long while has passed.
bool waitForStatus(const Recorder& events, const std::string& text) {
  for (int i = 0; i < 3000; ++i) {
    const auto seen = events.statuses();
    if (std::find(seen.begin(), seen.end(), text) != seen.end()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

}  // namespace

TEST_F(WorkerTest, StoppedWorkerNeverReportsAgainAndOwnerJoinsIt) {
  std::mutex m;
  std::condition_variable cv;
  bool inSlow = false;
  server.get("/b/2.html", [&](const httplib::Request&, httplib::Response& res) {
    {
      std::lock_guard lock(m);
      inSlow = true;
    }
    cv.notify_all();
    server.stallUntilStopped();
    res.status = 500;
  });
  ASSERT_TRUE(downloader->start(job(DownMode::Full)));
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return inSlow; }));
  }
  // The page is asked for just before its status is reported.
  ASSERT_TRUE(waitForStatus(events, "更新章节 第2章..."));
  EXPECT_FALSE(downloader->start(job(DownMode::Full)));  // one worker at a time
  auto stopped = downloader->stopdown();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->bookId, lib.bookId);
  EXPECT_FALSE(downloader->running());
  const auto before = events.log();

  // A new worker may start while the stopped one still waits for its page.
  events.clear();
  ASSERT_TRUE(downloader->start(job(DownMode::Selected, {chapterNamed("第1章").zhangjieId})));
  ASSERT_TRUE(events.waitAndEnd(*downloader));

  // Destroying the owner cancels the stalled request and joins both threads.
  downloader.reset();
  for (const auto& e : events.log()) EXPECT_EQ(e.find("第2章"), std::string::npos) << e;
  // Chapters are stored on their own thread, so a "stored" report of chapter 1
  // may come after the status of chapter 2; the last status is what counts.
  auto lastStatus = std::find_if(before.rbegin(), before.rend(),
                                 [](const std::string& e) { return e.starts_with("status:"); });
  ASSERT_NE(lastStatus, before.rend());
  EXPECT_EQ(*lastStatus, "status:更新章节 第2章...");
  EXPECT_EQ(chapterNamed("第2章").zishutongji, 0);
}

// A rule that would grow a chapter without bound, or whose search gives up,
// leaves text that is not the chapter: it is not stored, the status says why,
// the worker goes on, and the next update tries the chapter again.
TEST_F(WorkerTest, RuleThatGivesUpLeavesTheChapterBlankWithItsReason) {
  store.replace(std::make_shared<rules::SiteRules>(
      siteRulesText(rules::geturlkey(server.baseUrl()),
                    {"test", "", "<a href='(\\d+)\\.html'>([^<]*)</a>", "$2", "[webpath]$1.html", "", "",
                     "{{3}}(<br>){{t}}$1$1{{br}}{{3}}(a|aa)+${{t}}X", "", "", "{{3}}</?div>{{t}}"})));
  server.getBody("/b/index.html", html("<a href='1.html'>第1章</a><a href='2.html'>第2章</a>"
                                       "<a href='3.html'>第3章</a>"));
  std::string breaks;
  for (int i = 0; i < 40; ++i) breaks += "甲<br>";
  server.getBody("/b/1.html", html("<div>" + breaks + "</div>"));
  server.getBody("/b/2.html", html("<div>乙</div>"));
  server.getBody("/b/3.html", "<div>" + std::string(200000, 'a') + "</div>");

  for (int round = 0; round < 2; ++round) {
    server.clearRequests();
    events.clear();
    run(job(DownMode::Full));
    EXPECT_EQ(paths(),
              round == 0 ? (std::vector<std::string>{"/b/index.html", "/b/1.html", "/b/2.html", "/b/3.html"})
                         : (std::vector<std::string>{"/b/index.html", "/b/1.html", "/b/3.html"}));
    const auto statuses = events.statuses();
    for (const char* name : {"第1章", "第3章"}) {
      const std::string reason = status::notStored(name, status::kRuleLimit);
      EXPECT_NE(std::find(statuses.begin(), statuses.end(), reason), statuses.end()) << reason;
      auto c = chapterNamed(name);
      EXPECT_EQ(c.zishutongji, 0) << name;
      EXPECT_FALSE(std::filesystem::exists(library::chapterTextPath(lib.paths, lib.bookId, c.zhangjieId)));
    }
    EXPECT_EQ(fileOf(chapterNamed("第2章")), gbk("乙\r\n"));
  }
}

TEST_F(WorkerTest, EnddownIgnoresAStaleWorker) {
  ASSERT_TRUE(downloader->start(job(DownMode::Full)));
  auto id = downloader->stopdown();
  ASSERT_TRUE(id);
  EXPECT_FALSE(downloader->enddown(1));  // already stopped: the window was reset then
  EXPECT_FALSE(downloader->stopdown());
}

TEST_F(WorkerTest, AnotherProgramsDownloadLockMakesTheWorkerWaitOrGiveUp) {
  // Another program (its own lock object, as another process would have)
  // downloads into the same folder.
  auto other = std::make_shared<LibraryWriteLock>(libraryLockFile(lib.paths));
  auto held = other->tryHold();
  ASSERT_TRUE(held);

  // The worker says so and waits, touching neither the network nor the library.
  ASSERT_TRUE(downloader->start(job(DownMode::Full)));
  ASSERT_TRUE(waitForStatus(events, status::kLibraryBusy));
  EXPECT_EQ(server.requestCount(), 0u);
  // Once the other program is done, this one updates as usual.
  held.reset();
  ASSERT_TRUE(events.waitAndEnd(*downloader));
  EXPECT_EQ(events.statuses().front(), status::kLibraryBusy);
  EXPECT_EQ(events.statuses().at(1), status::kToc);
  EXPECT_EQ(lib.chapters().size(), 5u);

  // The wait ends at a stop, without the lock being let go.
  held = other->tryHold();
  ASSERT_TRUE(held);
  events.clear();
  server.clearRequests();
  std::atomic<bool> shutdown{false};
  {
    WorkerEnv env = oneAtATime({lib.paths, &store, nullptr});
    env.writeLock = std::make_shared<LibraryWriteLock>(libraryLockFile(lib.paths));
    TThreadDown worker(7, job(DownMode::Full), env, events, shutdown);
    ASSERT_TRUE(waitForStatus(events, status::kLibraryBusy));
    worker.stop();
    for (int i = 0; i < 3000 && !worker.done(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(worker.done());
  }
  EXPECT_EQ(server.requestCount(), 0u);

  // An owner that must not wait (the command line without --wait) ends at once.
  events.clear();
  WorkerEnv noWait = oneAtATime({lib.paths, &store, nullptr, WhenLibraryBusy::giveUp});
  downloader = std::make_unique<Downloader>(noWait, events);
  run(job(DownMode::Full));
  EXPECT_EQ(events.log(), (std::vector<std::string>{"busy", "finished"}));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WorkerTest, TwoProgramsUpdatingOneBookAtOnceMergeItOnce) {
  Recorder otherEvents;
  Downloader other(WorkerEnv{lib.paths, &store, nullptr}, otherEvents);
  // The table of contents is answered once both programs asked for it, or
  // once one of them waits for the other, whichever comes first: without the
  // lock both merge the same page at the same moment.
  std::string toc = "<ul>";
  for (int i = 101; i <= 200; ++i)
    toc += "<a href='" + std::to_string(i) + ".html'>第" + std::to_string(i) + "章</a>";
  // Each chapter its own text: the same text under many addresses is a
  // site's block page, not chapters.
  server.get("/b/\\d{3}\\.html", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(html("<div>文" + req.path.substr(3, 3) + "</div>"), "text/html");
  });
  std::atomic<int> asked{0};
  server.get("/b/index.html", [&](const httplib::Request&, httplib::Response& res) {
    ++asked;
    auto waits = [](const Recorder& r) {
      const auto s = r.statuses();
      return std::find(s.begin(), s.end(), status::kLibraryBusy) != s.end();
    };
    for (int i = 0; i < 3000 && asked < 2 && !waits(events) && !waits(otherEvents); ++i) {
      std::this_thread::sleep_for(10ms);
    }
    res.set_content(html(toc + "</ul>"), "text/html");
  });
  ASSERT_TRUE(downloader->start(job(DownMode::Full)));
  ASSERT_TRUE(other.start(job(DownMode::Full)));
  ASSERT_TRUE(events.waitAndEnd(*downloader));
  ASSERT_TRUE(otherEvents.waitAndEnd(other));
  const auto chapters = lib.chapters();
  ASSERT_EQ(chapters.size(), 100u);
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    EXPECT_EQ(chapters[i].paix, static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(chapters[i].zishutongji, 4);  // 文 and three digits
  }
}

TEST_F(WorkerTest, ADrippingPageEndsAtTheDeadlineAndTheBookGoesOn) {
  // A byte every 100 ms: 6.5 s for the page, never a read time-out.
  server.getDrip("/b/2.html", html("<div>乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙</div>"), 100ms);
  WorkerEnv env = oneAtATime({lib.paths, &store, nullptr});
  env.fetchLimits = {5000, 300};
  env.retryTiming = {10ms, 30000ms};  // the page is tried twice
  downloader = std::make_unique<Downloader>(env, events);
  run(job(DownMode::Full));
  EXPECT_EQ(chapterNamed("第2章").zishutongji, 0);
  EXPECT_EQ(chapterNamed("第1章").zishutongji, 4);
  EXPECT_GT(chapterNamed("图片").zishutongji, 0);
}

TEST_F(WorkerTest, AHostThatKeepsFailingIsGivenUpForTheRestOfTheJob) {
  // Chapters on a host that accepts connections and never answers, with
  // chapters of a working host between them: failures count per host.
  test::SilentServer silent;
  const std::vector<std::string> fields = {"", "", "", "", "", "", "", "{{3}}</?div[^>]*>{{t}}"};
  store.replace(std::make_shared<rules::SiteRules>(siteRulesText(rules::geturlkey(server.baseUrl()), fields) +
                                                   siteRulesText(rules::geturlkey(silent.url("/")), fields)));
  struct Row {
    const char* name;
    std::string url;
  };
  const std::vector<Row> rows = {
      {"静1", silent.url("/1.html")}, {"静2", silent.url("/2.html")},   {"好1", server.url("/b/1.html")},
      {"静3", silent.url("/3.html")}, {"静4", silent.url("/4.html")},   {"静5", silent.url("/5.html")},
      {"静6", silent.url("/6.html")}, {"好2", server.url("/b/2.html")}, {"静7", silent.url("/7.html")},
  };
  for (const Row& r : rows) {
    library::NewChapter c;
    c.bookId = lib.bookId;
    c.zhangjieName = r.name;
    c.zhangjieUrl = r.url;
    ASSERT_TRUE(lib.db->insertChapter(c));
  }
  WorkerEnv env = oneAtATime({lib.paths, &store, nullptr});
  env.fetchLimits = {200, 5000};
  env.retryTiming = {10ms, 30000ms};  // each silent page is tried twice
  downloader = std::make_unique<Downloader>(env, events);
  run(job(DownMode::Blank));

  EXPECT_EQ(events.statuses(), (std::vector<std::string>{
                                   status::kSelect, "更新章节 静1...", "更新章节 静2...", "更新章节 好1...",
                                   "更新章节 静3...", "更新章节 静4...", "更新章节 静5...",
                                   status::hostGivenUp(hostOf(silent.url("/"))), "更新章节 好2..."}));
  EXPECT_GT(chapterNamed("好1").zishutongji, 0);
  EXPECT_GT(chapterNamed("好2").zishutongji, 0);
  for (const char* name : {"静1", "静6", "静7"}) EXPECT_EQ(chapterNamed(name).zishutongji, 0) << name;
}

namespace {

// A book of `chapters` chapters 1.html, 2.html, ... on the test server, each
// page answered by the handler given (or a plain page), counting how many
// chapter requests run at once.
struct ParallelTest : WorkerTest {
  static constexpr int kChapters = 12;
  std::mutex m;
  std::condition_variable cv;
  int inFlight = 0;
  int mostInFlight = 0;
  std::vector<int> asked;  // chapter numbers in the order requested

  ParallelTest() {
    std::string toc = "<ul>";
    for (int i = 1; i <= kChapters; ++i)
      toc += "<a href='" + std::to_string(i) + ".html'>第" + std::to_string(i) + "章</a>";
    server.getBody("/b/index.html", html(toc + "</ul>"));
  }
  // Serves every chapter page through answer(chapter number, response);
  // answer runs with the lock let go.
  void serve(std::function<void(int, httplib::Response&)> answer) {
    server.get(R"(/b/\d+\.html)", [this, answer](const httplib::Request& req, httplib::Response& res) {
      const int n = std::stoi(req.path.substr(3));
      {
        std::lock_guard lock(m);
        asked.push_back(n);
        mostInFlight = std::max(mostInFlight, ++inFlight);
      }
      cv.notify_all();
      answer(n, res);
      {
        std::lock_guard lock(m);
        --inFlight;
      }
      cv.notify_all();
    });
  }
  static void page(int n, httplib::Response& res) {
    res.set_content(html("<div>第" + std::to_string(n) + "页</div>"), "text/html");
  }
  // Waits (boundedly) until the predicate holds over the recorded requests.
  bool waitFor(const std::function<bool()>& holds) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, 20s, holds);
  }
  void useThreads(int threads) {
    WorkerEnv env{lib.paths, &store, nullptr};
    env.pace = DownloadPace{threads, 0};
    downloader = std::make_unique<Downloader>(env, events);
  }
  std::vector<std::string> storedLog() {
    std::vector<std::string> out;
    for (const auto& e : events.log())
      if (e.starts_with("stored:")) out.push_back(e);
    return out;
  }
};

}  // namespace

TEST_F(ParallelTest, ThreeAtOnceStoreEveryChapterOnceInPaixOrder) {
  // Pages come in threes: the second waits until the other two are asked
  // for, so three are under way at once, and the first is answered only after the
  // other two: pages finish out of order.
  std::set<int> answered;
  serve([&](int n, httplib::Response& res) {
    {
      std::unique_lock lock(m);
      auto wasAsked = [&](int k) { return std::find(asked.begin(), asked.end(), k) != asked.end(); };
      if (n % 3 == 2) cv.wait_for(lock, 5s, [&] { return wasAsked(n - 1) && wasAsked(n + 1); });
      if (n % 3 == 1) cv.wait_for(lock, 5s, [&] { return answered.count(n + 1) && answered.count(n + 2); });
    }
    page(n, res);
    {
      std::lock_guard lock(m);
      answered.insert(n);
    }
    cv.notify_all();
  });
  useThreads(3);
  run(job(DownMode::Full));

  const auto chapters = lib.chapters();
  ASSERT_EQ(chapters.size(), static_cast<std::size_t>(kChapters));
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const auto& c = chapters[i];
    EXPECT_EQ(fileOf(c), gbk("第" + std::to_string(i + 1) + "页\r\n")) << c.zhangjieName;
    EXPECT_GT(c.zishutongji, 0);
    expected.push_back("stored:" + std::to_string(c.zhangjieId) + "=" + std::to_string(c.zishutongji));
  }
  EXPECT_EQ(storedLog(), expected);  // each once, in paix order
  std::lock_guard lock(m);
  EXPECT_EQ(mostInFlight, 3);
  EXPECT_EQ(asked.size(), static_cast<std::size_t>(kChapters));
}

TEST_F(ParallelTest, AnArrivedPageFreesItsFetchForTheNextWhileEarlierChaptersWait) {
  serve([](int n, httplib::Response& res) { page(n, res); });
  std::vector<int> askedMeanwhile;
  // The worker is kept busy at chapter 1 until the fetching threads have
  // nothing left to do: two pages at once, so up to four pages wait for it.
  events.onStatus = [&](const std::string& text) {
    if (text != "更新章节 第1章...") return;
    waitFor([&] { return asked.size() >= 4 && inFlight == 0; });
    std::lock_guard lock(m);
    askedMeanwhile = asked;
  };
  useThreads(2);
  run(job(DownMode::Full));

  std::sort(askedMeanwhile.begin(), askedMeanwhile.end());
  EXPECT_EQ(askedMeanwhile, (std::vector<int>{1, 2, 3, 4}));
  for (const auto& c : lib.chapters()) EXPECT_GT(c.zishutongji, 0) << c.zhangjieName;
  std::lock_guard lock(m);
  EXPECT_EQ(asked.size(), static_cast<std::size_t>(kChapters));
}

TEST_F(ParallelTest, AStopWithThreeFetchesUnderWayStoresNoneOfThem) {
  bool released = false;
  serve([this, &released](int, httplib::Response& res) {
    std::unique_lock lock(m);
    cv.wait_for(lock, 20s, [&] { return released; });
    res.set_content(html("<div>迟到</div>"), "text/html");
  });
  std::atomic<bool> shutdown{false};
  WorkerEnv env{lib.paths, &store, nullptr};
  env.pace = DownloadPace{3, 0};
  {
    TThreadDown worker(7, job(DownMode::Full), env, events, shutdown);
    ASSERT_TRUE(waitFor([&] { return inFlight == 3; }));
    worker.stop();
    {
      std::lock_guard lock(m);
      released = true;
    }
    cv.notify_all();
    for (int i = 0; i < 3000 && !worker.done(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(worker.done());
  }
  for (const auto& c : lib.chapters()) {
    EXPECT_EQ(c.zishutongji, 0) << c.zhangjieName;
    EXPECT_FALSE(std::filesystem::exists(library::chapterTextPath(lib.paths, lib.bookId, c.zhangjieId)));
  }
  EXPECT_TRUE(storedLog().empty());
  std::lock_guard lock(m);
  // Nothing more was started after the stop (the three arrive in any order).
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
}

TEST_F(ParallelTest, BusyOrSilentPagesAreTriedOnceMoreThenLeftBlank) {
  struct Case {
    const char* name;
    int status;        // the answer of a failing try; 0: none within the time-out
    int failingTries;  // tries of chapter 1 that fail
    bool stored;
  };
  const std::vector<Case> cases = {
      {"429 once", 429, 1, true},   {"503 once", 503, 1, true},   {"time-out once", 0, 1, true},
      {"429 twice", 429, 2, false}, {"503 twice", 503, 2, false}, {"time-out twice", 0, 2, false},
  };
  const Case* current = nullptr;
  int tries = 0;
  bool caseOver = false;
  serve([&](int n, httplib::Response& res) {
    std::unique_lock lock(m);
    if (n != 1 || ++tries > current->failingTries) {
      lock.unlock();
      return page(n, res);
    }
    if (current->status == 0) {
      // Silent past the client's read time-out, until the case is over.
      cv.wait_for(lock, 5s, [&] { return caseOver; });
      return;
    }
    res.status = current->status;
    res.set_header("Retry-After", "0");
  });
  WorkerEnv env{lib.paths, &store, nullptr};
  env.pace = DownloadPace{1, 0};
  env.retryTiming = {10ms, 30000ms};
  env.fetchLimits = {300, 10000};
  downloader = std::make_unique<Downloader>(env, events);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(m);
      current = &c;
      tries = 0;
      caseOver = false;
    }
    run(job(DownMode::Full));
    {
      std::lock_guard lock(m);
      caseOver = true;
      EXPECT_EQ(tries, 2);
    }
    cv.notify_all();
    EXPECT_EQ(chapterNamed("第1章").zishutongji > 0, c.stored);
    EXPECT_GT(chapterNamed("第2章").zishutongji, 0);
    // Back to a book with nothing fetched for the next case.
    for (const auto& ch : lib.chapters()) ASSERT_TRUE(lib.db->setZishutongji(lib.bookId, ch.zhangjieId, 0));
  }
  // The silent handlers have been let go before the server goes.
  EXPECT_TRUE(waitFor([&] { return inFlight == 0; }));
}

// The pacer against a stand-in for the network: what it lets through at once.
TEST(HostPacer, ASecondTooManyRequestsLeavesTheHostOneAtATime) {
  std::mutex m;
  int calls = 0, inFlight = 0, most = 0;
  std::vector<std::chrono::steady_clock::time_point> starts;
  auto fetch = [&](const std::string& url) {
    net::FetchResult r;
    {
      std::lock_guard lock(m);
      starts.push_back(std::chrono::steady_clock::now());
      most = std::max(most, ++inFlight);
      // The busy host refuses its first two requests.
      if (url.find("busy") != std::string::npos && ++calls <= 2) {
        --inFlight;
        r.status = net::FetchStatus::httpError;
        r.httpStatus = 429;
        r.retryAfter = "0";
        return r;
      }
    }
    std::this_thread::sleep_for(2ms);  // lets requests overlap when they may
    std::lock_guard lock(m);
    --inFlight;
    r.status = net::FetchStatus::ok;
    return r;
  };
  auto hammer = [&](HostPacer& pacer, const std::string& url) {
    {
      std::lock_guard lock(m);
      most = 0;
      starts.clear();
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(pacer.fetch(url).ok());
      });
    for (auto& t : threads) t.join();
  };

  HostPacer pacer(DownloadPace{3, 0}, RetryTiming{1ms, 30000ms}, fetch, nullptr);
  // Refused, tried once more, refused again: given up, and the host is busy.
  const net::FetchResult refused = pacer.fetch("http://busy.test/1.html");
  EXPECT_EQ(refused.httpStatus, 429);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(pacer.allowed("http://BUSY.test/2.html"), 1);
  EXPECT_EQ(pacer.allowed("http://calm.test/2.html"), 3);
  hammer(pacer, "http://busy.test/x.html");
  EXPECT_EQ(most, 1);
  hammer(pacer, "http://calm.test/x.html");
  EXPECT_LE(most, 3);

  // downdelay: each request starts at least that long after the one before
  // it. Twelve starts span eleven delays, less whatever held up the first
  // one between its turn and its request (allowed for generously).
  HostPacer spaced(DownloadPace{3, 40}, RetryTiming{}, fetch, nullptr);
  hammer(spaced, "http://calm.test/x.html");
  ASSERT_EQ(starts.size(), 12u);
  std::sort(starts.begin(), starts.end());
  EXPECT_GE(starts.back() - starts.front(), 11 * 40ms - 30ms);
}

TEST(DownloadPace, ComesFromTheOptionsWithinItsLimits) {
  test::TempProgramFolder dir;
  settings::SettingsTable table(dir.path() / "config/set.ini", "");
  struct Case {
    const char* threads;
    const char* delay;
    int wantThreads;
    int wantDelay;
  } cases[] = {{"3", "0", 3, 0},  {"1", "250", 1, 250}, {"8", "0", 8, 0},
               {"0", "-5", 1, 0}, {"99", "x", 8, 0},    {"", "", 3, 0}};
  for (const Case& c : cases) {
    table.setText(settings::downthreads, c.threads);
    table.setText(settings::downdelay, c.delay);
    const DownloadPace pace = downloadPace(&table);
    EXPECT_EQ(pace.threads, c.wantThreads) << c.threads;
    EXPECT_EQ(pace.delayMs, c.wantDelay) << c.delay;
  }
  EXPECT_EQ(downloadPace(nullptr).threads, 3);
}

TEST(DownloadPace, BackoffHonoursRetryAfterUpToItsLimit) {
  const RetryTiming timing{1000ms, 30000ms};
  auto answer = [](net::FetchStatus status, long http, const char* retryAfter) {
    net::FetchResult r;
    r.status = status;
    r.httpStatus = http;
    r.retryAfter = retryAfter;
    return r;
  };
  using S = net::FetchStatus;
  struct Case {
    net::FetchResult r;
    bool retried;
    std::chrono::milliseconds wait;
  } cases[] = {
      {answer(S::httpError, 429, "2"), true, 2000ms},
      {answer(S::httpError, 503, " 0 "), true, 0ms},
      {answer(S::httpError, 429, "120"), true, 30000ms},
      {answer(S::httpError, 429, "Wed, 21 Oct 2037 07:28:00 GMT"), true, 1000ms},
      {answer(S::httpError, 503, ""), true, 1000ms},
      {answer(S::timedOut, 0, ""), true, 1000ms},
      {answer(S::httpError, 500, "5"), false, 1000ms},
      {answer(S::httpError, 404, ""), false, 1000ms},
      {answer(S::connectFailed, 0, ""), false, 1000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r.httpStatus) + " " + c.r.retryAfter);
    EXPECT_EQ(isRetryable(c.r), c.retried);
    if (c.retried) {
      EXPECT_EQ(backoffFor(c.r, timing), c.wait);
    }
  }
}

TEST(UpdateAll, VisitsShelfOrderAndSkipsBooksNoLongerUpdated) {
  test::LibraryFixture lib;  // category 玄幻 with 星海行
  library::Id skipped = lib.addBook("旧书", "http://p.q/old/", 1);
  library::Id second = lib.db->insertCategory("都市").value();
  library::Id last = lib.db->insertBook(second, "新书", "某人", "http://p.q/new/").value();
  (void)skipped;
  auto nodes = shelfOrder(*lib.db);
  ASSERT_TRUE(nodes);
  ASSERT_EQ(nodes->size(), 6u);  // root, 玄幻, 星海行, 旧书, 都市, 新书
  std::vector<library::Id> visited;
  std::size_t downindex = 0;
  while (auto next = nextUpdateAllIndex(*nodes, downindex)) {
    downindex = *next;
    visited.push_back((*nodes)[*next].id);
  }
  EXPECT_EQ(visited, (std::vector<library::Id>{lib.bookId, last}));
}

// The whole path against the generated demo sites: every chapter of each
// site ends up stored with its name, volume, text and count.
TEST(DemoSiteDownload, EveryChapterOfEverySiteIsStored) {
  test::TempDir root;
  devserver::DevServer dev;
  devserver::DevServerOptions options = test::demoServerOptions(root, 24);
  std::string error;
  ASSERT_TRUE(dev.start(options, &error)) << error;
  rules::SiteRuleStore store;
  store.replace(std::make_shared<rules::SiteRules>(devserver::siteRulesForPort(dev.sites().port())));

  test::LibraryFixture lib;
  Recorder events;
  Downloader downloader(WorkerEnv{lib.paths, &store, nullptr}, events);
  for (const auto& site : devserver::siteInfos()) {
    SCOPED_TRACE(site.slug);
    const library::Id book =
        lib.addBook(dev.sites().bookName(site.kind, 1), dev.sites().tocUrl(site.kind, 1));
    ASSERT_TRUE(downloader.start({book, "", DownMode::Full, dev.sites().tocUrl(site.kind, 1), {}}));
    ASSERT_TRUE(events.waitAndEnd(downloader));
    auto chapters = lib.chapters(book);
    ASSERT_EQ(chapters.size(), 24u);
    for (int i = 0; i < 24; ++i) {
      const auto& c = chapters[i];
      EXPECT_EQ(c.zhangjieName, dev.sites().chapterName(site.kind, 1, i + 1));
      EXPECT_EQ(c.fenjuanName, dev.sites().volumeName(site.kind, 1, i + 1));
      std::string bytes;
      ASSERT_TRUE(fs::readFile(library::chapterTextPath(lib.paths, book, c.zhangjieId), bytes));
      ASSERT_GT(bytes.size(), 2u);
      EXPECT_EQ(c.zishutongji, text::zishutj(bytes.substr(0, bytes.size() - 2)));
      EXPECT_GT(c.zishutongji, 0);
      EXPECT_NE(text::gbkToUtf8(bytes).find(dev.sites().chapterParagraphs(site.kind, 1, i + 1)[0]),
                std::string::npos);
    }
  }
}

// The dev server's throttling, as a client of this program sees it.
TEST(DemoSiteDownload, ThrottlingAnswersEveryNthRequestOfAnAddressWithRetryAfter) {
  test::TempDir root;
  devserver::DevServer dev;
  devserver::DevServerOptions options = test::demoServerOptions(root, 3);
  options.throttleEvery = 3;
  std::string error;
  ASSERT_TRUE(dev.start(options, &error)) << error;
  auto client = net::creathttp(5000, nullptr);
  using devserver::SiteKind;
  struct Step {
    SiteKind site;
    long status;
  } steps[] = {{SiteKind::utf8, 200}, {SiteKind::utf8, 200}, {SiteKind::gbk, 200},
               {SiteKind::utf8, 429}, {SiteKind::utf8, 200}, {SiteKind::gbk, 200},
               {SiteKind::utf8, 200}, {SiteKind::gbk, 429},  {SiteKind::utf8, 429}};
  for (const Step& s : steps) {
    const net::FetchResult r = client->get(dev.sites().chapterUrl(s.site, 1, 1));
    EXPECT_EQ(r.httpStatus, s.status);
    EXPECT_EQ(r.retryAfter, s.status == 429 ? "1" : "");
  }
  net::closeIdleConnections();  // else the server waits for them when it stops
}

// The dev server's request log, which the download benchmark reads: every
// request in the order it arrived, with its address and path; a log emptied
// while the server runs (as the benchmark does between runs) goes on from its
// start.
TEST(DemoSiteDownload, RequestLogHasEveryArrivalInOrder) {
  test::TempDir root;
  devserver::DevServer dev;
  devserver::DevServerOptions options = test::demoServerOptions(root, 3);
  options.requestLog = root / "requests.log";
  std::string error;
  ASSERT_TRUE(dev.start(options, &error)) << error;
  auto client = net::creathttp(5000, nullptr);
  using devserver::SiteKind;
  // The log's lines, each cut at its tabs.
  auto logLines = [&] {
    std::string text;
    EXPECT_TRUE(fs::readFile(options.requestLog, text));
    EXPECT_TRUE(text.empty() || text.ends_with('\n')) << "a line without its end";
    return test::rows(text);
  };
  struct Request {
    SiteKind site;
    std::string url;
  };
  const Request requests[] = {{SiteKind::utf8, dev.sites().chapterUrl(SiteKind::utf8, 1, 2)},
                              {SiteKind::gbk, dev.sites().tocUrl(SiteKind::gbk, 1)},
                              {SiteKind::utf8, dev.sites().chapterUrl(SiteKind::utf8, 1, 1)}};
  auto expectLine = [&](const std::vector<std::string>& line, const Request& r) {
    ASSERT_EQ(line.size(), 3u);
    EXPECT_TRUE(!line[0].empty() && std::all_of(line[0].begin(), line[0].end(), [](char c) {
      return c >= '0' && c <= '9';
    })) << line[0];
    const std::string base = dev.sites().baseUrl(r.site);  // "http://HOST:PORT/"
    EXPECT_EQ(line[1], r.url.substr(7, base.find(':', 7) - 7));
    EXPECT_EQ(line[2], r.url.substr(base.size() - 1));
  };
  for (const Request& r : requests) EXPECT_EQ(client->get(r.url).httpStatus, 200);
  auto lines = logLines();
  ASSERT_EQ(lines.size(), std::size(requests));
  long long previous = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    expectLine(lines[i], requests[i]);
    const long long us = std::stoll(lines[i][0]);
    EXPECT_GE(us, previous);
    previous = us;
  }

  std::filesystem::resize_file(options.requestLog, 0);
  const Request later{SiteKind::utf8, dev.sites().chapterUrl(SiteKind::utf8, 1, 3)};
  EXPECT_EQ(client->get(later.url).httpStatus, 200);
  lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  expectLine(lines[0], later);
  net::closeIdleConnections();  // else the server waits for them when it stops
}
