#include "update/getuplist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "settings/ini_file.h"
#include "settings/settings_table.h"
#include "support/http_server.h"
#include "support/minisign_tool.h"
#include "support/proxy_process.h"
#include "support/temp_dir.h"
#include "text/codec.h"
#include "update/update_check.h"
#include "update/update_file.h"

namespace tml::update {
namespace {

using test::MinisignKey;

class Recorder : public UpdateEvents {
 public:
  void statusText(const std::string& text) override { log("status " + text); }
  void overallProgress(int done, int total) override {
    log("overall " + std::to_string(done) + "/" + std::to_string(total));
  }
  void fileStarted(int index, const std::string& name) override {
    log("file " + std::to_string(index) + " " + name);
  }
  void fileProgress(std::uint64_t received, std::uint64_t total) override {
    std::lock_guard lock(m_mutex);
    m_lastReceived = received;
    m_lastTotal = total;
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  std::uint64_t m_lastReceived = 0;
  std::uint64_t m_lastTotal = 0;

 private:
  void log(std::string s) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(std::move(s));
  }
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

std::string script(const std::string& marker) { return "#!/bin/sh\necho ran > " + marker + "\n"; }

// A program folder at version 1.00 whose installation trusts the test key,
// and a service that serves update lists and signed files.
class Getuplist : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_key.ok());
    m_home.write("app/config/set.ini", "[mainset]\r\nversionid=1.00\r\nupvid=2\r\n[other]\r\nkeep=1\r\n");
    setPublisher(m_key.publicKeyLine());
    m_home.write("app/tomeloft", "#!/bin/sh\necho old\n");
    ::chmod((m_home / "app/tomeloft").c_str(), 0755);
  }

  void setPublisher(const std::string& key) {
    m_home.write("app/config/install.ini",
                 "[install]\r\nserviceurl=" + m_server.url("/svc/") + "\r\npublisherkey=" + key + "\r\n");
  }

  // Serves bytes at /files/<name>; signs them (or other bytes) with a key.
  std::string serve(const std::string& name, const std::string& bytes, const MinisignKey* signer,
                    const std::string& signedBytes = {}) {
    const std::string flat = "srv/" + std::to_string(m_served++);
    m_home.write(flat, signedBytes.empty() ? bytes : signedBytes);
    m_server.getBody("/files/" + name, bytes, "application/octet-stream");
    if (signer) {
      EXPECT_TRUE(signer->sign(m_home / flat));
      m_server.getBody("/files/" + name + ".minisig", m_home.read(flat + ".minisig"), "text/plain");
    }
    return m_server.url("/files/" + name);
  }

  void offerList(const std::string& version, const std::vector<std::array<std::string, 3>>& records) {
    std::string list = "<mtmlfv>" + version + "</mtmlfv>\r\n";
    for (const auto& r : records) {
      list += "<upx><nm>" + r[0] + "</nm><ur>" + r[1] + "</ur><tp>" + r[2] + "</tp></upx>\r\n";
    }
    m_server.getBody("/svc/tmlf_checkupxx.php", text::utf8ToGbk(list));  // the service speaks GBK
  }

  GetuplistResult run() {
    const fs::AppPaths paths(m_home / "app");
    settings::SettingsTable table(settings::updaterSettingDefs(), paths.settingsFile(), "");
    table.getset();
    table.setwritable(true);
    auto result = getuplist(loadUpdaterSetup(paths), table, m_events);
    m_memoryVersion = table.get(settings::UpdaterSet::versionid);
    return result;
  }

  std::string storedVersion() const {
    return settings::readIniFile(m_home / "app/config/set.ini")
        .file.value("mainset", "versionid")
        .value_or("");
  }

  bool requested(const std::string& path) const {
    for (const auto& r : m_server.requests()) {
      if (r.path == path) return true;
    }
    return false;
  }

  test::TempDir m_home;
  test::HttpServer m_server;
  MinisignKey m_key{m_home / "key"};
  Recorder m_events;
  std::string m_memoryVersion;
  int m_served = 0;
};

TEST_F(Getuplist, ValidUpdateReplacesFilesRunsInOrderAndRecordsTheVersion) {
  const std::string bigData(300000, 'd');
  const std::string newMain = "#!/bin/sh\necho new\n";
  const auto mainUrl = serve("tomeloft", newMain, &m_key);
  const auto dataUrl = serve("data.txt", bigData, nullptr);  // not a program: no signature needed
  const auto setupUrl = serve("setup.sh", script("setup-ran"), &m_key);
  // The file after a record to run is only asked for once that program has ended.
  bool ranBeforeNext = false;
  m_server.get("/files/after.txt", [&](const httplib::Request&, httplib::Response& res) {
    ranBeforeNext = std::filesystem::exists(m_home / "app/setup-ran");
    res.set_content("after", "text/plain");
  });
  offerList("1.10", {{"tomeloft", mainUrl, "0"},
                     {"db\\规则\\data.txt", dataUrl, "0"},
                     {"tools/setup.sh", setupUrl, "1"},
                     {"after.txt", m_server.url("/files/after.txt"), "0"}});

  const auto r = run();
  EXPECT_EQ(r.outcome, UpdateOutcome::installed) << r.detail;
  EXPECT_EQ(r.version, "1.10");
  EXPECT_EQ(r.done, 4);
  EXPECT_EQ(m_home.read("app/tomeloft"), newMain);
  EXPECT_EQ(m_home.read("app/db/规则/data.txt"), bigData);
  EXPECT_TRUE(std::filesystem::exists(m_home / "app/setup-ran"));  // run in the program folder
  EXPECT_TRUE(ranBeforeNext);
  struct stat st {};
  ASSERT_EQ(::stat((m_home / "app/tools/setup.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(storedVersion(), "1.10");
  EXPECT_EQ(m_memoryVersion, "1.10");
  EXPECT_EQ(settings::readIniFile(m_home / "app/config/set.ini").file.value("other", "keep"), "1");
  EXPECT_EQ(m_server.requests().front().query, "tmlfv=100");
  const std::vector<std::string> expected = {"status 程序更新中，请稍后...",
                                             "overall 0/4",
                                             "file 0 tomeloft",
                                             "overall 1/4",
                                             "file 1 db\\规则\\data.txt",
                                             "overall 2/4",
                                             "file 2 tools/setup.sh",
                                             "overall 3/4",
                                             "file 3 after.txt",
                                             "overall 4/4"};
  EXPECT_EQ(m_events.lines(), expected);
}

TEST_F(Getuplist, FileProgressCountsTheAnnouncedLength) {
  const std::string big(1 << 20, 'b');
  offerList("1.10", {{"big.bin", serve("big.bin", big, nullptr), "0"}});
  ASSERT_EQ(run().outcome, UpdateOutcome::installed);
  EXPECT_EQ(m_events.m_lastReceived, big.size());
  EXPECT_EQ(m_events.m_lastTotal, big.size());
}

TEST_F(Getuplist, ARecordThatFailsEndsTheUpdateThere) {
  MinisignKey foreign(m_home / "foreign");
  ASSERT_TRUE(foreign.ok());
  const std::string goodProgram = script("bad-started");
  struct Case {
    const char* what;
    RecordFailure failure;
    std::function<std::string()> url;
    std::string name = "bin/tool";
    bool noPublisher = false;
    std::string type = "1";
  };
  std::vector<Case> cases = {
      {"tampered file", RecordFailure::badSignature,
       [&] { return serve("t1", goodProgram + "rm -rf /\n", &m_key, goodProgram); }},
      {"foreign key", RecordFailure::badSignature, [&] { return serve("t2", goodProgram, &foreign); }},
      {"missing signature", RecordFailure::noSignature, [&] { return serve("t3", goodProgram, nullptr); }},
      {"path escaping the folder", RecordFailure::badName, [&] { return serve("t4", goodProgram, &m_key); },
       "../escaped"},
      {"absolute path", RecordFailure::badName, [&] { return serve("t5", goodProgram, &m_key); },
       "/tmp/escaped"},
      {"failed download", RecordFailure::downloadFailed, [&] { return m_server.url("/files/nothing-here"); }},
      {"no publisher key", RecordFailure::noPublisherKey, [&] { return serve("t6", goodProgram, &m_key); },
       "bin/tool", true},
      // The file holding the publisher's key is never replaced without the key's signature.
      {"unsigned publisher key file", RecordFailure::noSignature,
       [&] { return serve("t8", "[install]\r\npublisherkey=" + foreign.publicKeyLine() + "\r\n", nullptr); },
       "config/install.ini", false, "0"},
      {"signed but not startable", RecordFailure::startFailed,
       [&] { return serve("t7", "#!/nonexistent/interpreter\n", &m_key); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_server.clearRequests();
    m_home.write("app/bin/tool", "old tool");
    std::filesystem::remove(m_home / "app/first.txt");
    setPublisher(c.noPublisher ? "" : m_key.publicKeyLine());
    const auto firstUrl = serve("first.txt", "first", nullptr);
    const auto lastUrl = serve("last", script("last-started"), &m_key);
    const std::string installIni = m_home.read("app/config/install.ini");
    offerList("1.10", {{"first.txt", firstUrl, "0"}, {c.name, c.url(), c.type}, {"last", lastUrl, "1"}});

    const auto r = run();
    EXPECT_EQ(r.outcome, UpdateOutcome::ended);
    EXPECT_EQ(r.failure, c.failure) << recordFailureName(r.failure) << ": " << r.detail;
    EXPECT_EQ(r.failedName, c.name);
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(m_home.read("app/first.txt"), "first");  // what was written before stays
    if (c.failure != RecordFailure::startFailed) {
      EXPECT_EQ(m_home.read("app/bin/tool"), "old tool");
    }
    EXPECT_FALSE(std::filesystem::exists(m_home / "app/bad-started"));
    EXPECT_FALSE(std::filesystem::exists(m_home / "app/last-started"));
    EXPECT_FALSE(std::filesystem::exists(m_home / "escaped"));
    EXPECT_FALSE(requested("/files/last"));
    EXPECT_EQ(m_home.read("app/config/install.ini"), installIni);
    EXPECT_EQ(storedVersion(), "1.00");
    EXPECT_EQ(m_memoryVersion, "1.00");
  }
}

TEST_F(Getuplist, TheListComesThroughTheConfiguredProxyAndTheFilesDirectly) {
  const std::string program = test::findProgram("tinyproxy");
  if (program.empty()) GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps installs it)";
  const int port = test::closedPort();
  m_home.write("tinyproxy.conf", "Port " + std::to_string(port) +
                                     "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nLogLevel Critical\n");
  test::ProxyProcess proxy(program, {"-d", "-c", (m_home / "tinyproxy.conf").string()}, port);
  ASSERT_TRUE(proxy.ready()) << "tinyproxy did not start";
  m_home.write("app/config/set.ini",
               "[mainset]\r\nversionid=1.00\r\n[proxyset]\r\nuseproxy=1\r\nproxytype=1\r\n"
               "proxyserver=127.0.0.1\r\nproxyport=" +
                   std::to_string(port) + "\r\n");
  offerList("1.10", {{"data.txt", serve("data.txt", "data", nullptr), "0"}});
  ASSERT_EQ(run().outcome, UpdateOutcome::installed);
  ASSERT_EQ(m_server.requests().size(), 2u);
  for (const auto& r : m_server.requests()) {
    EXPECT_EQ(r.header("Via").find("tinyproxy") != std::string::npos, r.path == "/svc/tmlf_checkupxx.php")
        << r.path;
  }
  // The list depends on the proxy: without it there is no answer.
  proxy.stop();
  EXPECT_EQ(run().outcome, UpdateOutcome::noAnswer);
}

TEST_F(Getuplist, AListWithoutRecordsOnlyChangesTheVersion) {
  offerList("1.20", {});
  const auto r = run();
  EXPECT_EQ(r.outcome, UpdateOutcome::installed);
  EXPECT_EQ(r.records, 0);
  EXPECT_EQ(storedVersion(), "1.20");
  EXPECT_EQ(m_home.read("app/tomeloft"), "#!/bin/sh\necho old\n");
}

TEST_F(Getuplist, NoNewVersionOrNoServiceChangesNothing) {
  m_server.getBody("/svc/tmlf_checkupxx.php", "<nothing>已是最新版本</nothing>");
  EXPECT_EQ(run().outcome, UpdateOutcome::noUpdate);
  m_server.get("/svc/tmlf_checkupxx.php",
               [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  EXPECT_EQ(run().outcome, UpdateOutcome::noAnswer);
  EXPECT_EQ(storedVersion(), "1.00");
}

// The main program's side: the updater's own update and the version check.
TEST_F(Getuplist, UpupInstallsOnlyASignedUpdater) {
  const fs::AppPaths paths(m_home / "app");
  settings::SettingsTable table(paths.settingsFile(), "");
  table.getset();
  table.setwritable(true);
  const std::string newUpdater = "#!/bin/sh\necho updater 3\n";
  const std::string upvidBefore = "2";

  MinisignKey foreign(m_home / "foreign");
  const auto badUrl = serve("update-bad", newUpdater, &foreign);
  m_server.getBody("/svc/tmlf_update.php", "<ui>3</ui><up>" + badUrl + "</up>");
  auto r = upup(loadUpdaterSetup(paths), table);
  EXPECT_EQ(r.status, UpupStatus::refused);
  EXPECT_EQ(r.failure, RecordFailure::badSignature);
  EXPECT_FALSE(std::filesystem::exists(m_home / "app/update"));
  EXPECT_EQ(table.text(settings::upvid), upvidBefore);

  const auto goodUrl = serve("update-good", newUpdater, &m_key);
  m_server.getBody("/svc/tmlf_update.php", "<ui>3</ui><up>" + goodUrl + "</up>");
  r = upup(loadUpdaterSetup(paths), table);
  EXPECT_EQ(r.status, UpupStatus::installed) << r.detail;
  EXPECT_EQ(m_home.read("app/update"), newUpdater);
  EXPECT_EQ(::access((m_home / "app/update").c_str(), X_OK), 0);
  EXPECT_EQ(settings::readIniFile(paths.settingsFile()).file.value("mainset", "upvid"), "3");
  EXPECT_EQ(m_server.requests().back().path, "/files/update-good.minisig");

  m_server.getBody("/svc/tmlf_update.php", "<nothing/>");
  EXPECT_EQ(upup(loadUpdaterSetup(paths), table).status, UpupStatus::upToDate);
}

TEST_F(Getuplist, CheckupAnswersAndWhatTheWindowDoes) {
  const fs::AppPaths paths(m_home / "app");
  settings::SettingsTable table(paths.settingsFile(), "");
  table.getset();
  const std::string url = m_server.url("/svc/");
  m_server.getBody("/svc/tmlf_checkup.php", "有新版本[up]");
  EXPECT_EQ(checkup(table, url), CheckupAnswer::newVersion);
  EXPECT_EQ(m_server.requests().back().query, "tmlfv=100");
  m_server.getBody("/svc/tmlf_checkup.php", "none");
  EXPECT_EQ(checkup(table, url), CheckupAnswer::upToDate);
  EXPECT_EQ(checkup(table, "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/"),
            CheckupAnswer::noAnswer);

  EXPECT_EQ(checkupAction(CheckupAnswer::newVersion, false), CheckupAction::askToUpdate);
  EXPECT_EQ(checkupAction(CheckupAnswer::newVersion, true), CheckupAction::askToUpdate);
  EXPECT_EQ(checkupAction(CheckupAnswer::upToDate, true), CheckupAction::tellUpToDate);
  EXPECT_EQ(checkupAction(CheckupAnswer::noAnswer, true), CheckupAction::tellUpToDate);
  EXPECT_EQ(checkupAction(CheckupAnswer::upToDate, false), CheckupAction::nothing);
  EXPECT_EQ(checkupAction(CheckupAnswer::noAnswer, false), CheckupAction::nothing);

  // The updater is started from the program folder; a missing one is reported.
  EXPECT_FALSE(startUpdater(paths));
  m_home.write("app/update", "#!/bin/sh\nexit 0\n");
  ::chmod((m_home / "app/update").c_str(), 0755);
  EXPECT_TRUE(startUpdater(paths));
}

TEST(UpdateFile, ASlowButSteadyFileIsNotCutOffAtTheUsualDeadline) {
  // 1.2 s of steady bytes against a client whose requests end at 0.3 s.
  test::HttpServer server;
  server.getDrip("/slow", std::string(12, 'x'), std::chrono::milliseconds(100));
  net::HttpClient client(net::makeClientConfig(net::FetchLimits{5000, 300}, nullptr));
  test::TempDir dir;
  const FetchedFile file = fetchUpdateFile(client, server.url("/slow"), "data.txt", false, dir / "data.txt",
                                           std::nullopt, false, nullptr);
  EXPECT_EQ(file.failure, RecordFailure::none) << file.detail;
  EXPECT_EQ(file.bytes, std::string(12, 'x'));
  EXPECT_EQ(client.config().deadlineMs, 300);  // the client's other requests keep theirs
}

}  // namespace
}  // namespace tml::update
