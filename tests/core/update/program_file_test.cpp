#include "update/program_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace tml::update {
namespace {

TEST(InstallPath, NamesThatStayInsideTheProgramFolder) {
  test::TempDir dir;
  const auto root = dir / "app";
  std::filesystem::create_directories(root / "db");
  std::filesystem::create_directories(dir / "outside");
  std::filesystem::create_symlink(dir / "outside", root / "linked");
  std::filesystem::create_symlink(dir / "outside" / "x", root / "linkfile");

  struct Case {
    const char* name;
    const char* expected;  // relative to root, nullptr: refused
  } cases[] = {
      {"tomeloft", "tomeloft"},
      {"db/bookset.dat", "db/bookset.dat"},
      {"db\\bookset.dat", "db/bookset.dat"},
      {"new/folder/file", "new/folder/file"},
      {"db//x", "db/x"},
      {"", nullptr},
      {"/etc/passwd", nullptr},
      {"\\etc\\passwd", nullptr},
      {"C:\\x.exe", nullptr},
      {"c:x", nullptr},
      {"..", nullptr},
      {"../escape", nullptr},
      {"db/../../escape", nullptr},
      {"db\\..\\..\\escape", nullptr},
      {"db/..", nullptr},
      {"./tomeloft", nullptr},
      {"db/", nullptr},
      {"linked/x", nullptr},
      {"linkfile", nullptr},
  };
  for (const Case& c : cases) {
    auto p = installPath(root, c.name);
    if (c.expected) {
      ASSERT_TRUE(p) << c.name;
      EXPECT_EQ(p->lexically_normal(), (root / c.expected).lexically_normal()) << c.name;
    } else {
      EXPECT_FALSE(p) << c.name;
    }
  }
  EXPECT_FALSE(installPath(root, std::string("a\0b", 3)));
}

TEST(ProgramFile, WhatNeedsTheSignature) {
  test::TempDir dir;
  dir.write("old-program", "x");
  ::chmod((dir / "old-program").c_str(), 0755);
  dir.write("old-text", "x");
  struct Case {
    const char* name;
    bool run;
    std::string bytes;
    bool program;
  } cases[] = {
      {"readme.txt", false, "text", false},
      {"readme.txt", true, "text", true},
      {"UPDATE.EXE", false, "MZ", true},
      {"lib/x.dll", false, "MZ", true},
      {"lib/libx.so", false, "", true},
      {"lib/libx.so.6.1", false, "", true},
      {"lib/libx.so.txt", false, "", false},
      {"tomeloft", false,
       "\x7f"
       "ELF\x02\x01",
       true},
      {"tool", false, "#!/bin/sh\n", true},
      {"old-program", false, "plain", true},
      {"old-text", false, "plain", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isProgramFile(c.name, c.run, c.bytes, dir / c.name), c.program) << c.name;
  }
}

TEST(ProgramFile, PublisherKeyFromInstallIni) {
  test::TempDir dir;
  EXPECT_FALSE(publisherKey(dir / "install.ini"));
  dir.write("install.ini", "[install]\r\npublisherkey=\r\n");
  EXPECT_FALSE(publisherKey(dir / "install.ini"));
  dir.write("install.ini", "[install]\r\npublisherkey=RWQ notakey\r\n");
  EXPECT_FALSE(publisherKey(dir / "install.ini"));
  dir.write("install.ini",
            "[install]\r\npublisherkey=RWSfEMeByfjKaS77gfNAxdlLeLzsm791dO5E1gAdsMHJHPJJkuFLilH+\r\n");
  EXPECT_TRUE(publisherKey(dir / "install.ini"));
}

}  // namespace
}  // namespace tml::update
