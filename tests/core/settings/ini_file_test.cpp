#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

using tml::settings::IniFile;
using tml::settings::IniReadStatus;
using tml::settings::kMaxIniValueBytes;

namespace {

const char* const kSample =
    "; kept comment\r\n"
    "[MainSet]\r\n"
    "Width = 1024 \r\n"
    "empty=\r\n"
    "width=second\r\n"
    "novalue\r\n"
    "\r\n"
    "[other]\n"
    "x=1\r"
    "[mainset]\r\n"
    "height=700\r\n";

}  // namespace

TEST(IniFile, LooksUpAsThePlatformReaderDoes) {
  IniFile f = IniFile::parse(kSample);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> expected;
  } cases[] = {
      {"mainset", "width", "1024"},  // names fold ASCII case, blanks trimmed, first key wins
      {"MAINSET", "WIDTH", "1024"},
      {"mainset", "empty", ""},  // present and empty is not missing
      {"mainset", "novalue", std::nullopt},
      {"mainset", "height", std::nullopt},  // only the first section of a name counts
      {"other", "x", "1"},                  // LF and lone CR end lines too
      {"nosuch", "x", std::nullopt},
      {"other", "width", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.value(c.section, c.key), c.expected) << c.section << "/" << c.key;
  }
}

TEST(IniFile, RewriteKeepsEverythingElseInOrderWithCrLf) {
  IniFile f = IniFile::parse(kSample);
  f.setValue("mainset", "WIDTH", "800");
  f.setValue("mainset", "newkey", "n");
  f.setValue("other", "x", "2");
  f.setValue("added", "k", "v");
  EXPECT_EQ(f.bytes(),
            "; kept comment\r\n"
            "[MainSet]\r\n"
            "Width=800\r\n"
            "empty=\r\n"
            "width=second\r\n"
            "novalue\r\n"
            "newkey=n\r\n"
            "\r\n"
            "[other]\r\n"
            "x=2\r\n"
            "[mainset]\r\n"
            "height=700\r\n"
            "[added]\r\n"
            "k=v\r\n");
}

TEST(IniFile, ValueCannotBreakOutOfItsLine) {
  IniFile f;
  f.setValue("timeset", "tsxx", "a\r\n[proxyset]\r\nuseproxy=1\nb");
  EXPECT_EQ(f.bytes(), "[timeset]\r\ntsxx=a  [proxyset]  useproxy=1 b\r\n");
  EXPECT_EQ(IniFile::parse(f.bytes()).value("proxyset", "useproxy"), std::nullopt);
}

TEST(IniFile, LongValuesAreCutAtTheLastWholeCharacter) {
  const std::string a(kMaxIniValueBytes, 'a');
  struct Case {
    std::string stored;
    std::string expected;
  } cases[] = {
      {a, a},
      {a + "b", a},
      {std::string(kMaxIniValueBytes - 1, 'a') + "\xB0\xA1", std::string(kMaxIniValueBytes - 1, 'a')},
      {std::string(kMaxIniValueBytes - 2, 'a') + "\xB0\xA1", std::string(kMaxIniValueBytes - 2, 'a') + "啊"},
  };
  for (const auto& c : cases) {
    IniFile f = IniFile::parse("[s]\r\nk=" + c.stored + "\r\n");
    EXPECT_EQ(f.value("s", "k"), c.expected) << c.stored.size();
  }
}

TEST(IniFile, GbkNamesAndValuesAreComparedByCharacter) {
  // 0x5D (']') and ASCII letters occur as trail bytes of two-byte characters.
  const std::string section = "\x81\x5D\x81\x5D";
  const std::string keyUpperTrail = "\x81\x41";  // differs from "\x81\x61" only by the trail byte's case
  IniFile f = IniFile::parse("[" + section + "]\r\n" + keyUpperTrail + "=\xCB\xCE\xCC\xE5\r\n");
  // Names in the API are UTF-8; decode through the file's own bytes.
  IniFile probe = IniFile::parse("[p]\r\ns=" + section + "\r\na=" + keyUpperTrail + "\r\nb=\x81\x61\r\n");
  const std::string uSection = *probe.value("p", "s");
  EXPECT_EQ(f.value(uSection, *probe.value("p", "a")), "宋体");
  EXPECT_EQ(f.value(uSection, *probe.value("p", "b")), std::nullopt);

  f.setValue(uSection, *probe.value("p", "a"), "黑体");
  EXPECT_EQ(f.bytes(), "[" + section + "]\r\n" + keyUpperTrail + "=\xBA\xDA\xCC\xE5\r\n");
}

TEST(IniFile, ReadDistinguishesMissingFromUnreadable) {
  tml::test::TempDir dir;
  dir.write("set.ini", "[a]\r\nb=c\r\n");
  std::filesystem::create_directories(dir / "folder.ini");
  EXPECT_EQ(tml::settings::readIniFile(dir / "set.ini").status, IniReadStatus::ok);
  EXPECT_EQ(tml::settings::readIniFile(dir / "set.ini").file.value("a", "b"), "c");
  EXPECT_EQ(tml::settings::readIniFile(dir / "none.ini").status, IniReadStatus::missing);
  EXPECT_EQ(tml::settings::readIniFile(dir / "nofolder/set.ini").status, IniReadStatus::missing);
  EXPECT_EQ(tml::settings::readIniFile(dir / "set.ini/x").status, IniReadStatus::missing);
  EXPECT_EQ(tml::settings::readIniFile(dir / "folder.ini").status, IniReadStatus::failed);
}
