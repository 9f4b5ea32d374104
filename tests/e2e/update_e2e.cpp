// Program updates end to end: tomeloft-devserver serves update lists and
// files signed by the real minisign tool; tomeloft-cli update and the
// updater program `update` install them into a program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "settings/ini_file.h"
#include "support/minisign_tool.h"
#include "support/temp_dir.h"

namespace {

using tml::e2e::ChildProcess;
using tml::e2e::split;
using tml::test::MinisignKey;

// The marker path is relative, so it lands in the directory the installer runs the script in; the
// tests expect it under app/.
std::string script(const std::string& marker) { return "#!/bin/sh\necho ran > " + marker + "\n"; }

class UpdateE2e : public ::testing::Test {
 protected:
  // The updates folder must exist before startServer hands it to the dev server.
  void SetUp() override {
    ASSERT_TRUE(m_key.ok()) << "minisign is needed (scripts/install-deps)";
    std::filesystem::create_directories(m_state / "updates");
  }

  void startServer(int delayMs = 0) {
    m_server = std::make_unique<ChildProcess>(std::vector<std::string>{
        TML_DEVSERVER, "--root", (m_state / "srv").string(), "--port", "0", "--books", "1", "--chapters", "1",
        "--updates", (m_state / "updates").string(), "--updates-delay-ms", std::to_string(delayMs)});
    // The server's first line must hold two tab-separated fields; the second is the service
    // address.
    const auto head = split(m_server->readLine(), '\t');
    ASSERT_EQ(head.size(), 2u);
    m_serviceUrl = head[1];
    // The publisher key in install.ini is m_key's, so only files signed by m_key verify. set.ini
    // starts every test at version 1.00 with updater id 1.
    m_home.write("app/config/install.ini", "[install]\r\nserviceurl=" + m_serviceUrl +
                                               "\r\npublisherkey=" + m_key.publicKeyLine() + "\r\n");
    m_home.write("app/config/set.ini", "[mainset]\r\nversionid=1.00\r\nupvid=1\r\n");
  }

  // A file of the update folder, signed by signer (none: unsigned).
  void put(const std::string& rel, const std::string& bytes, const MinisignKey* signer) {
    m_state.write("updates/" + rel, bytes);
    if (signer) {
      ASSERT_TRUE(signer->sign(m_state / "updates" / rel));
    }
  }

  // The list's first line is the offered version. Each further line is target path, a 0/1 flag and
  // the source under the updates folder. In these tests, records flagged 1 are refused when
  // unsigned, and setup.sh flagged 1 was run.
  void list(const std::string& text) { m_state.write("updates/list.txt", text); }

  // Every run targets app/ inside m_home and shares one stderr file, which each run overwrites.
  tml::e2e::CliRun cli(std::vector<std::string> args) {
    args.push_back("--home");
    args.push_back((m_home / "app").string());
    return tml::e2e::runCli(std::move(args), m_state / "cli.err");
  }

  // Reads the [mainset] key from set.ini; a missing key reads as "".
  std::string stored(const char* key) const {
    return tml::settings::readIniFile(m_home / "app/config/set.ini").file.value("mainset", key).value_or("");
  }

  tml::test::TempDir m_state;
  tml::test::TempDir m_home;
  // Members are built in declaration order, so m_state exists before the key is generated under
  // it.
  MinisignKey m_key{m_state / "key"};
  std::unique_ptr<ChildProcess> m_server;
  std::string m_serviceUrl;
};

TEST_F(UpdateE2e, CliInstallsASignedUpdateThenFindsNothingNewer) {
  startServer();
  // The readme is unsigned but flagged 0 and must still install. The old app/tomeloft must be
  // overwritten.
  put("files/tomeloft", "#!/bin/sh\necho 1.10\n", &m_key);
  put("files/readme.txt", "说明", nullptr);
  put("files/setup.sh", script("setup-ran"), &m_key);
  list(
      "1.10\ntomeloft\t0\tfiles/tomeloft\ndoc/readme.txt\t0\tfiles/readme.txt\nsetup.sh\t1\tfiles/"
      "setup.sh\n");
  m_home.write("app/tomeloft", "old");

  auto run = cli({"update"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("1.10"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("更新文件 3/3: setup.sh"), std::string::npos) << run.err;
  EXPECT_EQ(m_home.read("app/tomeloft"), "#!/bin/sh\necho 1.10\n");
  EXPECT_EQ(m_home.read("app/doc/readme.txt"), "说明");
  EXPECT_EQ(m_home.read("app/setup-ran"), "ran\n");
  EXPECT_EQ(stored("versionid"), "1.10");

  // The list still offers 1.10, now equal to the stored version, so the second run reports it is
  // up to date.
  run = cli({"update"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("当前版本为最新版本"), std::string::npos) << run.out;
}

TEST_F(UpdateE2e, CliRefusesAndStopsAtTheBadRecord) {
  startServer();
  MinisignKey foreign(m_state / "foreign");
  ASSERT_TRUE(foreign.ok());
  put("files/first.txt", "first", nullptr);
  put("files/good", script("good-ran"), &m_key);
  put("files/tampered", script("bad-ran"), &m_key);
  // The file changes after signing, so its signature no longer matches.
  m_state.write("updates/files/tampered", script("bad-ran") + "echo more >> bad-ran\n");
  put("files/foreign", script("bad-ran"), &foreign);
  put("files/unsigned", script("bad-ran"), nullptr);
  struct Case {
    const char* record;
    const char* reason;
  } cases[] = {
      {"bin/tool\t1\tfiles/tampered", "签名无效"}, {"bin/tool\t1\tfiles/foreign", "签名无效"},
      {"bin/tool\t1\tfiles/unsigned", "没有签名"}, {"../tool\t1\tfiles/good", "程序文件夹之外"},
      {"bin/tool\t1\tfiles/missing", "下载失败"},
  };
  // Each bad record sits second, between a good first record and a good, flagged last one.
  // first.txt is removed before each run, so reading "first" afterwards proves the first record
  // was installed again. Nothing after the bad record may appear, "../tool" must not land beside
  // app/, and the version stays 1.00.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    std::filesystem::remove(m_home / "app/first.txt");
    list("1.10\nfirst.txt\t0\tfiles/first.txt\n" + std::string(c.record) + "\nlast\t1\tfiles/good\n");
    auto run = cli({"update"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("更新中止于第 2 个文件"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(m_home.read("app/first.txt"), "first");
    EXPECT_FALSE(std::filesystem::exists(m_home / "app/bin/tool"));
    EXPECT_FALSE(std::filesystem::exists(m_home / "tool"));
    EXPECT_FALSE(std::filesystem::exists(m_home / "app/bad-ran"));
    EXPECT_FALSE(std::filesystem::exists(m_home / "app/good-ran"));
    EXPECT_FALSE(std::filesystem::exists(m_home / "app/last"));
    EXPECT_EQ(stored("versionid"), "1.00");
  }
}

// A list holding only a version line moves versionid but leaves upvid alone.
TEST_F(UpdateE2e, ListWithoutRecordsOnlyChangesTheVersion) {
  startServer();
  list("2.00\n");
  auto run = cli({"update"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(stored("versionid"), "2.00");
  EXPECT_EQ(stored("upvid"), "1");
}

// updater.txt holds an updater id and its source. The one signed by the foreign key is refused and
// upvid stays 1. The one signed by m_key is installed as app/update and raises upvid to 2, and a
// third run with the same id reports it is up to date.
TEST_F(UpdateE2e, NewerUpdaterIsInstalledOnlyWhenSigned) {
  startServer();
  MinisignKey foreign(m_state / "foreign");
  put("updater/update-bad", "#!/bin/sh\nexit 0\n", &foreign);
  m_state.write("updates/updater.txt", "2\tupdater/update-bad\n");
  auto run = cli({"update", "--updater"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("新的更新程序未安装"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(m_home / "app/update"));
  EXPECT_EQ(stored("upvid"), "1");

  put("updater/update", "#!/bin/sh\nexit 0\n", &m_key);
  m_state.write("updates/updater.txt", "2\tupdater/update\n");
  run = cli({"update", "--updater"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(m_home.read("app/update"), "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(stored("upvid"), "2");
  run = cli({"update", "--updater"});
  EXPECT_NE(run.out.find("已是最新版本"), std::string::npos) << run.out;
}

#ifdef TML_UPDATER
// The updater program itself, without a screen: it installs the update and
// starts the main program again, also when the update was refused.
TEST_F(UpdateE2e, UpdaterProgramInstallsAndRestartsTheMainProgram) {
  startServer();
  std::filesystem::create_directories(m_home / "app");
  std::filesystem::copy_file(TML_UPDATER, m_home / "app/update");
  // The fake main program uses relative paths, so it appends version.txt's contents to "restarted"
  // only when started inside app/.
  m_home.write("app/tomeloft", "#!/bin/sh\necho \"$(cat version.txt)\" >> restarted\n");
  ::chmod((m_home / "app/tomeloft").c_str(), 0755);
  put("files/version.txt", "1.10", nullptr);
  // 3 << 20 bytes is 3 MiB.
  put("files/big.dat", std::string(3 << 20, 'x'), nullptr);
  list("1.10\nversion.txt\t0\tfiles/version.txt\nbig.dat\t0\tfiles/big.dat\n");

  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ChildProcess updater({(m_home / "app/update").string()}, (m_state / "update.err").string());
  EXPECT_EQ(updater.wait(), 0) << m_state.read("update.err");
  EXPECT_EQ(stored("versionid"), "1.10");
  EXPECT_EQ(m_home.read("app/big.dat").size(), 3u << 20);
  // The main program is started without waiting; it has written its line once it ends.
  for (int i = 0; i < 500 && !std::filesystem::exists(m_home / "app/restarted"); ++i) ::usleep(10000);
  for (int i = 0; i < 100 && m_home.read("app/restarted").empty(); ++i) ::usleep(10000);
  EXPECT_EQ(m_home.read("app/restarted"), "1.10\n");

  // A refused update still brings the main program back, at the old version.
  put("files/unsigned", "#!/bin/sh\n", nullptr);
  // Unsigned bin/x flagged 1 is refused, so the version must stay 1.10, yet the main program must
  // still be started.
  list("1.20\nversion.txt\t0\tfiles/version.txt\nbin/x\t1\tfiles/unsigned\n");
  std::filesystem::remove(m_home / "app/restarted");
  ChildProcess again({(m_home / "app/update").string()}, (m_state / "update.err").string());
  EXPECT_EQ(again.wait(), 0);
  EXPECT_EQ(stored("versionid"), "1.10");
  for (int i = 0; i < 500 && !std::filesystem::exists(m_home / "app/restarted"); ++i) ::usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(m_home / "app/restarted"));
}
#endif

}  // namespace
