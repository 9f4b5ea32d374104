#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
using tml::test::TempDir;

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
}

TEST(AtomicFile, UnflushedWritesAreCompleteAndASyncFollows) {
  TempDir dir;
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(tml::fs::writeFileAtomic(dir / "c.txt", std::to_string(i), false));
  EXPECT_EQ(dir.read("c.txt"), "2");
  EXPECT_FALSE(tml::fs::syncFileSystem(dir.path()));
  EXPECT_TRUE(tml::fs::syncFileSystem(dir / "missing"));
}
