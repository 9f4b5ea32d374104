#include "settings/settings_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <utility>

#include "settings/ini_file.h"
#include "settings_store_fixture.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace stdfs = std::filesystem;
using namespace tml::settings;
using tml::test::TempProgramFolder;

namespace {

using Store = tml::test::SettingsStore;

// (section, key) of every key line, in file order.
std::vector<std::pair<std::string, std::string>> layout(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string section;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    std::string line = bytes.substr(pos, end - pos);
    pos = end == std::string::npos ? bytes.size() : end + 2;
    if (line.starts_with("[")) {
      section = line.substr(1, line.size() - 2);
    } else if (auto eq = line.find('='); eq != std::string::npos) {
      out.emplace_back(section, line.substr(0, eq));
    }
  }
  return out;
}

const std::string kBlockwordsGbk = tml::text::utf8ToGbk("访问太频繁|请稍后再试|您的访问过于频繁|503 Service");

}  // namespace

TEST(SettingsTable, DefinitionsFollowTheOptionsTable) {
  const auto& defs = settingDefs();
  ASSERT_EQ(defs.size(), 56u);
  ASSERT_EQ(kSettingCount, 56);
  struct Case {
    Set n;
    const char* section;
    const char* key;
    const char* def;
  } cases[] = {
      {Set::autostart, "mainset", "autostart", "0"},
      {Set::userlist, "mainset", "userlist", ""},
      {Set::useproxy, "proxyset", "useproxy", "0"},
      {Set::proxypass, "proxyset", "proxypass", ""},
      {Set::showkey, "keyset", "showkey", "Alt+B"},
      {Set::automark, "readset", "automark", "1"},
      {Set::voicevolume, "voiceset", "voicevolume", "100"},
      {Set::captionfont, "captionset", "captionfont", "宋体"},
      {Set::lockcap, "captionset", "lockcap", "0"},
      {Set::ssout, "mainset", "ssout", "10"},
      {Set::setvid, "mainset", "setvid", "0"},
      {Set::upvid, "mainset", "upvid", "0"},
      {Set::tsxx, "timeset", "tsxx", "看书满半小时了，举目远眺，让眼睛休息一下吧！"},
      {Set::gjtm, "timeset", "gjtm", "30"},
      {Set::downthreads, "mainset", "downthreads", "3"},
      {Set::downdelay, "mainset", "downdelay", "0"},
      {Set::blockwords, "mainset", "blockwords", "访问太频繁|请稍后再试|您的访问过于频繁|503 Service"},
  };
  for (const auto& c : cases) {
    const auto& def = defs[static_cast<size_t>(c.n)];
    EXPECT_EQ(def.section, c.section) << c.key;
    EXPECT_EQ(def.key, c.key) << c.key;
    EXPECT_EQ(def.defaultValue, c.def) << c.key;
  }
  for (size_t i = 0; i < defs.size(); ++i)
    EXPECT_EQ(defs[i].secret, i == static_cast<size_t>(Set::proxypass)) << i;
}

TEST(SettingsTable, NoFileGivesDefaultsAndFirstWritesetCreatesTheWholeFile) {
  Store s;
  auto t = s.open();
  for (int n = 0; n < kSettingCount; ++n) EXPECT_EQ(t->get(n), settingDefs()[n].defaultValue) << n;
  EXPECT_FALSE(stdfs::exists(s.ini));

  t->writeset();
  const std::string bytes = s.file();
  // Sections in first-written order, keys in table order within each; the
  // late mainset entries join the end of mainset.
  std::vector<std::pair<std::string, std::string>> expected;
  for (const char* section :
       {"mainset", "proxyset", "keyset", "readset", "voiceset", "captionset", "timeset"}) {
    for (const auto& d : settingDefs()) {
      if (d.section == section) expected.emplace_back(d.section, d.key);
    }
  }
  EXPECT_EQ(layout(bytes), expected);
  EXPECT_NE(bytes.find("lockcap=0\r\n[timeset]"), std::string::npos);
  EXPECT_NE(
      bytes.find(
          "userlist=\r\nssout=10\r\nsetvid=0\r\nupvid=0\r\ndownthreads=3\r\ndowndelay=0\r\nblockwords=" +
          kBlockwordsGbk + "\r\n[proxyset]"),
      std::string::npos);
  // GBK on disk: 宋体 is CB CE CC E5, not its UTF-8 bytes.
  EXPECT_NE(bytes.find("captionfont=\xCB\xCE\xCC\xE5\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("\xE5\xAE\x8B"), std::string::npos);
  EXPECT_TRUE(t->writable());
}

TEST(SettingsTable, FileValuesOverlayDefaults) {
  Store s;
  s.folder.write("config/set.ini",
                 "[mainset]\r\nwidth=1024\r\nssout=20\r\nsetvid=7\r\nupvid=3\r\n"
                 "[timeset]\r\ntsxx=\xCA\xE9\r\ntstm=\r\n[captionset]\r\nssout=99\r\n");
  auto t = s.open();
  EXPECT_EQ(t->text(width), "1024");
  EXPECT_EQ(t->text(ssout), "20");  // from mainset, not captionset
  EXPECT_EQ(t->text(setvid), "7");
  EXPECT_EQ(t->text(upvid), "3");
  EXPECT_EQ(t->text(tsxx), "书");
  EXPECT_EQ(t->text(tstm), "");  // present and empty
  EXPECT_EQ(t->text(height), "600");
  EXPECT_EQ(t->text(captionfont), "宋体");
}

TEST(SettingsTable, WritesAreSkippedWhileNotWritable) {
  Store s;
  auto t = s.open(false);
  t->setText(voicevolume, "55");
  t->writesetx(voicevolume);
  t->writeset();
  EXPECT_FALSE(stdfs::exists(s.ini));
  EXPECT_EQ(t->text(voicevolume), "55");

  t->setwritable(true);
  t->writesetx(voicevolume);
  EXPECT_EQ(s.file(), "[voiceset]\r\nvoicevolume=55\r\n");
}

TEST(SettingsTable, ValuesRoundTripThroughTheFileAndKeepUnknownContent) {
  Store s;
  s.folder.write("config/set.ini",
                 "; user notes\r\n[mainset]\r\nWIDTH=abc\r\nmine=1\r\n\r\n[extra]\r\nz=\xD6\xD0\r\n");
  auto t = s.open();
  EXPECT_EQ(t->text(width), "abc");
  t->setText(ssout, "25");
  t->setText(tsxx, "歇一会儿吧：眼睛累了");
  t->setText(userlist, "张三,lisi");
  t->writeset();

  const std::string bytes = s.file();
  EXPECT_TRUE(bytes.starts_with("; user notes\r\n[mainset]\r\nWIDTH=abc\r\nmine=1\r\nautostart=0\r\n"));
  EXPECT_NE(bytes.find("ssout=25\r\nsetvid=0\r\nupvid=0\r\ndownthreads=3\r\ndowndelay=0\r\nblockwords=" +
                       kBlockwordsGbk +
                       "\r\n\r\n[extra]\r\nz="
                       "\xD6\xD0\r\n[proxyset]"),
            std::string::npos);

  auto back = s.open();
  for (int n = 0; n < kSettingCount; ++n) EXPECT_EQ(back->get(n), t->get(n)) << n;
}

TEST(SettingsTable, WriteFailuresKeepValuesAndNeverCreateTheConfigFolder) {
  Store s;
  stdfs::remove_all(s.folder / "config");
  auto t = s.open();
  t->setText(width, "900");
  t->writeset();
  t->writesetx(width);
  EXPECT_FALSE(stdfs::exists(s.folder / "config"));
  EXPECT_EQ(t->text(width), "900");
  EXPECT_TRUE(t->writable());

  // Once the folder is back, the next write goes through.
  stdfs::create_directory(s.folder / "config");
  t->writesetx(width);
  EXPECT_EQ(s.file(), "[mainset]\r\nwidth=900\r\n");
}

TEST(SettingsTable, ReadOnlyFileIsLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Store s;
  s.folder.write("config/set.ini", "[mainset]\r\nwidth=1\r\n");
  ::chmod(s.ini.c_str(), 0444);
  auto t = s.open();
  t->setText(width, "2");
  t->writeset();
  EXPECT_EQ(s.file(), "[mainset]\r\nwidth=1\r\n");
}

TEST(SettingsTable, UnreadableFileIsRetriedThenGivenUp) {
  using namespace std::chrono_literals;
  Store s;
  stdfs::create_directory(s.ini);  // exists, but cannot be read as a file
  SettingsTable t(s.ini, s.key);
  t.setText(width, "1");
  t.setReadRetry({10ms, 300ms});
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(t.getset());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(t.text(width), "1");

  stdfs::remove(s.ini);
  ASSERT_EQ(::mkfifo(s.ini.c_str(), 0644), 0);  // must not block waiting for a writer
  EXPECT_FALSE(t.getset());
  EXPECT_EQ(t.text(width), "1");
}

TEST(SettingsTable, ReadRetriesUntilTheFileBecomesReadable) {
  using namespace std::chrono_literals;
  Store s;
  stdfs::create_directory(s.ini);
  std::thread fixer([&] {
    std::this_thread::sleep_for(250ms);
    s.folder.write("config/new.ini", "[mainset]\r\nwidth=1024\r\n");
    stdfs::remove(s.ini);
    stdfs::rename(s.folder / "config/new.ini", s.ini);
  });
  SettingsTable t(s.ini, s.key);
  t.setReadRetry({100ms, 20s});
  EXPECT_TRUE(t.getset());
  fixer.join();
  EXPECT_EQ(t.text(width), "1024");
}

TEST(SettingsTable, WorkersSeeWholeValuesWhileTheyChange) {
  Store s;
  auto t = s.open();
  const std::string a(300, 'a'), b(500, 'b');
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      std::string v = t->text(proxyserver);
      if (v != a && v != b && !v.empty()) ++torn;
    }
  });
  for (int i = 0; i < 20000; ++i) t->setText(proxyserver, i % 2 ? a : b);
  stop = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

TEST(SettingsTable, OutOfRangeNumbersAreHarmless) {
  Store s;
  auto t = s.open();
  t->set(-1, "x");
  t->set(kSettingCount, "x");
  t->writesetx(kSettingCount);
  EXPECT_EQ(t->get(-1), "");
  EXPECT_EQ(t->get(kSettingCount), "");
  EXPECT_FALSE(stdfs::exists(s.ini));
}

TEST(SettingsTable, UpdaterTableSharesTheFile) {
  Store s;
  s.folder.write("config/set.ini",
                 "[mainset]\r\nversionid=1.20\r\nwidth=1024\r\n[proxyset]\r\nproxyport=8080\r\n");
  SettingsTable t(updaterSettingDefs(), s.ini, s.key);
  ASSERT_EQ(t.count(), UpdaterSet::kCount);
  t.getset();
  EXPECT_EQ(t.get(UpdaterSet::versionid), "1.20");
  EXPECT_EQ(t.get(UpdaterSet::proxytype), "1");
  EXPECT_EQ(t.get(UpdaterSet::proxyport), "8080");
  EXPECT_TRUE(t.def(UpdaterSet::proxypass).secret);
  // Entries named as the program's options find the updater's own; the ones
  // it does not hold read empty and are not written.
  EXPECT_EQ(t.text(Set::proxyport), "8080");
  EXPECT_EQ(t.get(versionid), "1.20");
  EXPECT_EQ(t.text(Set::width), "");
  t.set(autostart, true);
  t.setwritable(true);
  t.set(UpdaterSet::versionid, "1.30");
  t.writesetx(UpdaterSet::versionid);
  EXPECT_EQ(s.file(), "[mainset]\r\nversionid=1.30\r\nwidth=1024\r\n[proxyset]\r\nproxyport=8080\r\n");
}

TEST(SettingValues, ReadTheStoredTextAsTheirTypeAndWriteItBackAsBefore) {
  Store s;
  auto t = s.open();
  struct FlagCase {
    const char* text;
    bool on;
    std::optional<bool> choice;
  } flags[] = {{"1", true, true},           {"0", false, false},
               {"", false, std::nullopt},   {"yes", false, std::nullopt},
               {" 1", false, std::nullopt}, {"2", false, std::nullopt}};
  for (const auto& c : flags) {
    t->setText(lockcap, c.text);
    EXPECT_EQ(t->get(lockcap), c.on) << c.text;
    EXPECT_EQ(t->choice(lockcap), c.choice) << c.text;
  }
  struct NumberCase {
    const char* text;
    int value;  // voicevolume keeps 0..100 and defaults to 100
    std::optional<int> number;
  } numbers[] = {{"55", 55, 55},   {"+7", 7, 7},  {"150", 100, 100}, {"-3", 0, 0},
                 {"abc", 100, {}}, {"", 100, {}}, {"5 ", 100, {}},   {"99999999999", 100, {}}};
  for (const auto& c : numbers) {
    t->setText(voicevolume, c.text);
    EXPECT_EQ(t->get(voicevolume), c.value) << c.text;
    EXPECT_EQ(t->number(voicevolume), c.number) << c.text;
  }
  t->setText(captionfont, " 宋体 ");
  EXPECT_EQ(t->get(captionfont), " 宋体 ");

  // Writing stores the same text the file has always held.
  t->set(lockcap, true);
  t->set(fullscreen, false);
  t->set(voicevolume, 300);
  t->set(voicerate, -4);
  EXPECT_EQ(t->text(lockcap), "1");
  EXPECT_EQ(t->text(fullscreen), "0");
  EXPECT_EQ(t->text(voicevolume), "100");
  EXPECT_EQ(t->text(voicerate), "-4");
  t->writeset();
  const auto file = IniFile::parse(s.file());
  EXPECT_EQ(file.value("captionset", "lockcap"), "1");
  EXPECT_EQ(file.value("voiceset", "voicevolume"), "100");
  EXPECT_EQ(file.value("mainset", "fullscreen"), "0");
}
