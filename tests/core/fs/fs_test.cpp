#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "fs/program_folder.h"
#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
using tml::test::TempDir;

namespace {

std::vector<std::string> entries(const stdfs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : stdfs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile) {
  TempDir dir;
  ASSERT_FALSE(tml::fs::writeFileAtomic(dir / "a.txt", "old"));
  ASSERT_FALSE(tml::fs::writeFileAtomic(dir / "a.txt", "new content"));
  EXPECT_EQ(dir.read("a.txt"), "new content");
  EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.path()), stdfs::directory_iterator()), 1);
}

TEST(AtomicFile, KeepsTheModeOfTheReplacedFile) {
  TempDir dir;
  dir.write("secret.ini", "old");
  stdfs::permissions(dir / "secret.ini", stdfs::perms::owner_read | stdfs::perms::owner_write);
  ASSERT_FALSE(tml::fs::writeFileAtomic(dir / "secret.ini", "new"));
  EXPECT_EQ(stdfs::status(dir / "secret.ini").permissions() & stdfs::perms::all,
            stdfs::perms::owner_read | stdfs::perms::owner_write);
}

TEST(AtomicFile, NewAndReplacedFilesGetTheModeAskedForWhateverTheUmask) {
  TempDir dir;
  const mode_t oldMask = ::umask(077);
  const auto mode = [&](const char* name) {
    return stdfs::status(dir / name).permissions() & stdfs::perms::all;
  };
  EXPECT_FALSE(tml::fs::writeFileAtomic(dir / "new.txt", "a"));
  EXPECT_FALSE(tml::fs::writeFileAtomic(dir / "tool", "b", true, 0755));
  dir.write("old.txt", "old");
  stdfs::permissions(dir / "old.txt", stdfs::perms::owner_read | stdfs::perms::owner_write);
  EXPECT_FALSE(tml::fs::writeFileAtomic(dir / "old.txt", "c", false, 0640));
  ::umask(oldMask);
  EXPECT_EQ(mode("new.txt"), static_cast<stdfs::perms>(0644));
  EXPECT_EQ(mode("tool"), static_cast<stdfs::perms>(0755));
  EXPECT_EQ(mode("old.txt"), static_cast<stdfs::perms>(0640));
  EXPECT_EQ(dir.read("old.txt"), "c");
  EXPECT_EQ(entries(dir.path()).size(), 3u);
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
  TempDir dir;
  dir.write("sub/a.txt", "old");
  stdfs::permissions(dir / "sub", stdfs::perms::owner_read | stdfs::perms::owner_exec);
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  EXPECT_TRUE(tml::fs::writeFileAtomic(dir / "sub/a.txt", "new"));
  EXPECT_EQ(dir.read("sub/a.txt"), "old");
}

TEST(AtomicFile, MissingFolderIsAnError) {
  TempDir dir;
  EXPECT_TRUE(tml::fs::writeFileAtomic(dir / "nofolder/a.txt", "x"));
}

TEST(DeleteDir, RemovesABookFolderWithChaptersAndImageFolders) {
  TempDir dir;
  dir.write("book/7/1.txt", "a");
  dir.write("book/7/2.txt", "b");
  dir.write("book/7/2/1.jpg", "img");
  dir.write("book/7/2/deeper/x.gif", "img");
  dir.write("book/8/1.txt", "other book");
  tml::fs::DeleteDir(dir / "book/7");
  EXPECT_FALSE(stdfs::exists(dir / "book/7"));
  EXPECT_TRUE(stdfs::exists(dir / "book/8/1.txt"));
  tml::fs::DeleteDir(dir / "book/missing");  // no effect, no crash
}

TEST(DeleteDir, DoesNotFollowLinksOutOfTheTree) {
  TempDir dir;
  dir.write("outside/keep.txt", "x");
  dir.write("book/7/1.txt", "a");
  stdfs::create_directory_symlink(dir / "outside", dir / "book/7/link");
  tml::fs::DeleteDir(dir / "book/7");
  EXPECT_FALSE(stdfs::exists(dir / "book/7"));
  EXPECT_TRUE(stdfs::exists(dir / "outside/keep.txt"));
}

TEST(AppPaths, PortableFolderWinsElseXdgFolderIsSeeded) {
  TempDir dir;
  dir.write("skeleton/config/install.ini", "[install]\r\n");
  dir.write("skeleton/book/.keep", "");
  dir.write("exe/config/set.ini", "");
  auto portable = tml::fs::AppPaths::locate(dir / "exe", dir / "skeleton");
  ASSERT_TRUE(portable);
  EXPECT_EQ(portable->root(), dir / "exe");

  ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  auto seeded = tml::fs::AppPaths::locate(dir / "plain", dir / "skeleton");
  ASSERT_TRUE(seeded);
  EXPECT_EQ(seeded->root(), dir / "xdg/tomeloft");
  EXPECT_TRUE(stdfs::exists(dir / "xdg/tomeloft/config/install.ini"));
  EXPECT_TRUE(stdfs::is_directory(dir / "xdg/tomeloft/book"));
  EXPECT_FALSE(stdfs::exists(dir / "xdg/tomeloft/book/.keep"));

  // A second start keeps what the user has.
  dir.write("xdg/tomeloft/config/install.ini", "mine");
  tml::fs::AppPaths::locate(dir / "plain", dir / "skeleton");
  EXPECT_EQ(dir.read("xdg/tomeloft/config/install.ini"), "mine");
  EXPECT_EQ(seeded->chapterTextFile("3", "45"), dir / "xdg/tomeloft/book/3/45.txt");
  EXPECT_EQ(entries(dir / "xdg"), std::vector<std::string>{"tomeloft"});
}

TEST(AppPaths, AFailedLayoutLeavesNoHalfFolder) {
  TempDir dir;
  dir.write("skeleton/config/install.ini", "[install]\r\n");
  dir.write("skeleton/db/book.dat", "library");
  stdfs::create_symlink(dir / "gone", dir / "skeleton/db/broken");
  ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);

  std::string error;
  EXPECT_FALSE(tml::fs::locateProgramFolder(dir / "plain", dir / "skeleton", &error));
  EXPECT_NE(error.find("xdg/tomeloft"), std::string::npos) << error;
  EXPECT_TRUE(entries(dir / "xdg").empty());

  // The next start, with a sound skeleton, lays out the whole folder.
  stdfs::remove(dir / "skeleton/db/broken");
  ASSERT_TRUE(tml::fs::locateProgramFolder(dir / "plain", dir / "skeleton", &error)) << error;
  EXPECT_EQ(dir.read("xdg/tomeloft/db/book.dat"), "library");
}

TEST(AppPaths, ADataFolderThatIsNotAProgramFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // already in $XDG_DATA_HOME/tomeloft
    bool found;
  };
  const Case cases[] = {
      {"empty folder is laid out", {}, true},
      {"a folder with the user's files is left alone", {"notes.txt"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("skeleton/config/install.ini", "[install]\r\n");
    stdfs::create_directories(dir / "xdg/tomeloft");
    for (const auto& f : c.files) dir.write("xdg/tomeloft/" + f, "mine");
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    std::string error;
    auto found = tml::fs::locateProgramFolder(dir / "plain", dir / "skeleton", &error);
    EXPECT_EQ(found.has_value(), c.found) << error;
    EXPECT_EQ(stdfs::exists(dir / "xdg/tomeloft/config/install.ini"), c.found);
    for (const auto& f : c.files) EXPECT_EQ(dir.read("xdg/tomeloft/" + f), "mine");
    if (!c.found) {
      EXPECT_NE(error.find("config/"), std::string::npos) << error;
    }
    EXPECT_EQ(entries(dir / "xdg"), std::vector<std::string>{"tomeloft"});
  }
}

TEST(AppPaths, RelativeXdgDataHomeIsIgnored) {
  TempDir dir;
  dir.write("skeleton/config/install.ini", "[install]\r\n");
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", dir.path().c_str(), 1);
  auto found = tml::fs::AppPaths::locate(dir / "plain", dir / "skeleton");
  ::setenv("HOME", oldHome.c_str(), 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->root(), dir / ".local/share/tomeloft");
  EXPECT_TRUE(stdfs::exists(dir / ".local/share/tomeloft/config/install.ini"));
}

TEST(AppPaths, InstalledProgramsFindTheirSkeletonAndAreNotPortable) {
  TempDir dir;
  dir.write("usr/share/tomeloft/skeleton/config/install.ini", "");
  stdfs::create_directories(dir / "usr/bin");
  stdfs::create_directories(dir / "usr/lib/tomeloft");
  EXPECT_EQ(tml::fs::installedSkeletonDir(dir / "usr/bin"), dir / "usr/share/tomeloft/skeleton");
  EXPECT_EQ(tml::fs::installedSkeletonDir(dir / "usr/lib/tomeloft"), dir / "usr/share/tomeloft/skeleton");
  EXPECT_FALSE(tml::fs::isPortableProgramDir(dir / "usr/bin"));
  dir.write("app/config/set.ini", "");
  EXPECT_TRUE(tml::fs::isPortableProgramDir(dir / "app"));
}

TEST(AtomicFile, UnflushedWritesAreCompleteAndASyncFollows) {
  TempDir dir;
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(tml::fs::writeFileAtomic(dir / "c.txt", std::to_string(i), false));
  EXPECT_EQ(dir.read("c.txt"), "2");
  EXPECT_FALSE(tml::fs::syncFileSystem(dir.path()));
  EXPECT_TRUE(tml::fs::syncFileSystem(dir / "missing"));
}
