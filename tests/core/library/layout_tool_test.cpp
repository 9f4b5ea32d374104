/*
 * Runs the layout tool, built with the tests, as a child process through the shell and checks its
 * exit code and its standard error. The tool lays out a program folder from the skeleton in the
 * source tree; a second run over the same folder must keep the library database. Bad arguments
 * must fail with exactly one error line and create nothing.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fs/app_paths.h"
#include "library/library_db.h"
#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
using tml::library::LibraryDb;

namespace {

struct ToolRun {
  int exitCode;
  std::string stderrText;
};

// args must already be quoted by the caller; the tool path and stderr file are single-quoted here.
// A status that is not a normal exit, such as a killed tool, becomes -1.
ToolRun layout(const std::string& args, const tml::test::TempDir& scratch) {
  const stdfs::path err = scratch / "stderr.txt";
  const std::string command = std::string("'") + TML_LAYOUT_TOOL + "' " + args + " 2>'" + err.string() + "'";
  int status = std::system(command.c_str());
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, scratch.read("stderr.txt")};
  // The stderr file is deleted so the scratch folder holds no output from an earlier run.
  stdfs::remove(err);
  return run;
}

// Single-quotes a path for the shell command line.
std::string quoted(const stdfs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TEST(LayoutTool, LaysOutAProgramFolderAndKeepsItsLibrary) {
  tml::test::TempDir scratch;
  const stdfs::path skeleton = stdfs::path(TML_SOURCE_DIR) / "data/skeleton";
  const tml::fs::AppPaths app(scratch / "app");
  const std::string args = quoted(skeleton) + " " + quoted(app.root());

  ASSERT_EQ(layout(args, scratch).exitCode, 0);
  EXPECT_TRUE(stdfs::exists(app.installFile()));
  // No db/.keep placeholder ends up in the laid-out program folder.
  EXPECT_FALSE(stdfs::exists(app.path("db/.keep")));
  std::string error;
  auto db = LibraryDb::connectioncreat(app, &error);
  ASSERT_TRUE(db) << error;
  ASSERT_TRUE(db->insertCategory("我的分类"));
  db.reset();

  // A second build leaves the library as it is.
  ASSERT_EQ(layout(args, scratch).exitCode, 0);
  db = LibraryDb::connectioncreat(app, &error);
  ASSERT_TRUE(db) << error;
  // The category survives the second run, so the library file was not replaced.
  EXPECT_EQ(db->categories().value().size(), 1u);
}

TEST(LayoutTool, BadArgumentsFailWithOneLine) {
  tml::test::TempDir scratch;
  // Two bad inputs: no arguments at all, and a skeleton folder that does not exist.
  for (const std::string& args :
       {std::string(), quoted(scratch / "no-skeleton") + " " + quoted(scratch / "app")}) {
    SCOPED_TRACE(args);
    ToolRun run = layout(args, scratch);
    EXPECT_NE(run.exitCode, 0);
    ASSERT_FALSE(run.stderrText.empty());
    // The only newline is the last character: exactly one line of error text.
    EXPECT_EQ(run.stderrText.find('\n'), run.stderrText.size() - 1);
  }
  // Neither failing run made the target folder.
  EXPECT_FALSE(stdfs::exists(scratch / "app"));
}
