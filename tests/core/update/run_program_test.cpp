/*
 * Checks that WinExecAndWait32 starts a program from a given folder, waits for it to end, and
 * passes each argument to it unchanged. It also checks that programs which are missing, not
 * executable, not loadable or in a missing folder report failure, while an empty script succeeds.
 */
#include "update/run_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace tml::update {
namespace {

// Writes a shell script under the temp folder and marks it 0755 so it can be started directly; rel
// is relative to the folder.
void writeScript(const test::TempDir& dir, const std::string& rel, const std::string& body) {
  dir.write(rel, "#!/bin/sh\n" + body);
  ::chmod((dir / rel).c_str(), 0755);
}

TEST(RunProgram, WaitsForTheEndInTheProgramFolderWithArgumentsAsGiven) {
  test::TempDir dir;
  // The script only finishes its output after a pause; the caller must see it whole.
  writeScript(dir, "app/tool",
              "printf '%s|' \"$@\" > args.txt\npwd > where.txt\nsleep 0.2\necho done >> args.txt\n");
  // Each argument holds shell syntax (command substitution, backticks, a semicolon, a glob); the
  // expected args.txt line shows each one reached the script unchanged, which holds only if
  // nothing re-parses them as shell text.
  const std::vector<std::string> args = {"$(touch pwned)", "a b", "`id`;x", "*"};
  ASSERT_TRUE(WinExecAndWait32(dir / "app", "tool", args));
  EXPECT_EQ(dir.read("app/args.txt"), "$(touch pwned)|a b|`id`;x|*|done\n");
  // Drops the newline that pwd wrote and compares against the canonical folder, because the temp
  // path may pass through symlinks.
  EXPECT_EQ(std::filesystem::path(dir.read("app/where.txt").substr(0, dir.read("app/where.txt").size() - 1)),
            std::filesystem::canonical(dir / "app"));
  EXPECT_FALSE(std::filesystem::exists(dir / "app" / "pwned"));
}

TEST(RunProgram, ProgramsThatCannotStart) {
  test::TempDir dir;
  dir.write("app/plain", "not a program");  // not executable
  writeScript(dir, "app/empty", "");
  dir.write("app/garbage", "\x01\x02garbage");
  ::chmod((dir / "app/garbage").c_str(), 0755);
  EXPECT_FALSE(WinExecAndWait32(dir / "app", "missing"));
  EXPECT_FALSE(WinExecAndWait32(dir / "app", "plain"));
  EXPECT_FALSE(WinExecAndWait32(dir / "app", "garbage"));  // never handed to a shell
  EXPECT_FALSE(WinExecAndWait32(dir / "nofolder", "tool"));
  // An empty script is a valid program that exits 0, so success here sets it apart from the
  // failing cases above.
  EXPECT_TRUE(WinExecAndWait32(dir / "app", "empty"));
  EXPECT_FALSE(startProgram(dir / "app", "missing"));
}

}  // namespace
}  // namespace tml::update
