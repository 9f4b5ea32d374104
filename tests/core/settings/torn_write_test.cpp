#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "settings/ini_file.h"
#include "settings/settings_table.h"
#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
using namespace tml::settings;
using tml::test::TempProgramFolder;

namespace {

constexpr int kExtraKeys = 20000;

std::string extraLine(int i) { return "k" + std::to_string(i) + "=" + std::string(60, 'a' + i % 26); }

// A complete settings file: all table entries, tagged with one generation,
// and the whole unknown section after them.
std::optional<int> completeGeneration(const std::string& bytes) {
  IniFile f = IniFile::parse(bytes);
  for (const auto& d : settingDefs()) {
    if (!f.value(d.section, d.key)) return std::nullopt;
  }
  int gen = std::stoi(*f.value("mainset", "width"));
  if (f.value("timeset", "tsxx") != "第" + std::to_string(gen) + "代") return std::nullopt;
  if (!f.value("mainset", "userlist")->starts_with(std::to_string(gen) + ",")) return std::nullopt;
  for (int i : {0, kExtraKeys / 2, kExtraKeys - 1}) {
    if (f.value("books", "k" + std::to_string(i)) != extraLine(i).substr(extraLine(i).find('=') + 1)) {
      return std::nullopt;
    }
  }
  return gen;
}

void writeGeneration(SettingsTable& t, int gen) {
  t.setText(width, std::to_string(gen));
  t.setText(tsxx, "第" + std::to_string(gen) + "代");
  t.setText(userlist, std::to_string(gen) + "," + std::string(1500, 'u'));
  t.writeset();
}

struct LargeStore {
  TempProgramFolder folder;
  stdfs::path ini = folder / "config/set.ini";
  stdfs::path key = folder / "home/secret.key";

  LargeStore() {
    SettingsTable t(ini, key);
    t.setwritable(true);
    writeGeneration(t, 1);
    std::string bytes = folder.read("config/set.ini") + "[books]\r\n";
    for (int i = 0; i < kExtraKeys; ++i) bytes += extraLine(i) + "\r\n";
    folder.write("config/set.ini", bytes);
  }
};

}  // namespace

TEST(TornWrite, KilledWriterLeavesACompleteOldOrNewFile) {
  LargeStore s;
  std::mt19937 rng(12345);
  int gen = 1;
  int finishedWrites = 0;
  for (int round = 0; round < 16; ++round) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      SettingsTable t(s.ini, s.key);
      t.getset();
      t.setwritable(true);
      for (int g = gen + 1;; ++g) {
        writeGeneration(t, g);
        if (::write(report[1], "w", 1) != 1) ::_exit(3);
      }
    }
    ::close(report[1]);
    char c;
    // Every other round lets one write finish first, so new versions appear.
    if (round % 2 == 1) {
      ASSERT_EQ(::read(report[0], &c, 1), 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 80));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    int reported = round % 2 == 1 ? 1 : 0;
    while (::read(report[0], &c, 1) == 1) ++reported;
    ::close(report[0]);
    finishedWrites += reported;

    auto found = completeGeneration(s.folder.read("config/set.ini"));
    ASSERT_TRUE(found.has_value()) << "round " << round;
    // The writes the child finished are on disk; one more may have landed
    // between its rename and its report.
    EXPECT_GE(*found, gen + reported) << "round " << round;
    EXPECT_LE(*found, gen + reported + 1) << "round " << round;
    gen = *found;
  }
  EXPECT_GT(finishedWrites, 0);
}

TEST(TornWrite, FailedWriteKeepsTheOldFileAndTheValues) {
  LargeStore s;
  const std::string before = s.folder.read("config/set.ini");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The new file grows past this limit: the write fails with EFBIG, also for root.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    SettingsTable t(s.ini, s.key);
    if (!t.getset()) ::_exit(11);
    t.setwritable(true);
    t.setText(tsxx, "新的提示");
    t.writeset();
    t.setText(width, "1234");
    t.writesetx(width);
    if (t.text(tsxx) != "新的提示" || t.text(width) != "1234") ::_exit(12);
    if (!t.writable()) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(s.folder.read("config/set.ini"), before);
  int files = 0;
  for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(s.folder / "config")) ++files;
  EXPECT_EQ(files, 1);  // no temporary file left behind
}
