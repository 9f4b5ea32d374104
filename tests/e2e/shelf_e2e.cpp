// Two program folders share books through the network shelf of the dev server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "e2e_support.h"
#include "support/temp_dir.h"

namespace {

// Reads the whole file as text. If the file holds nothing, the result is an empty string, which
// the second download's check depends on.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs tomeloft-cli with the password on stdin (never as an argument);
// returns the exit code and leaves stdout in `out`.
int cliWithPassword(const std::string& password, const std::string& args, const std::filesystem::path& out) {
  // printf writes the password and a newline into the CLI's stdin. Stdout goes to `out` and stderr
  // to a sibling file with ".err" appended, which is the file the assertions print.
  const std::string command = "printf '%s\\n' '" + password + "' | " + TML_CLI + " " + args + " >" +
                              out.string() + " 2>" + out.string() + ".err";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code. A CLI that did not exit normally gives
  // -1, so the nonzero checks still count it as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An ASSERT here only leaves this helper, not the test. A failed layout shows up later as CLI
// failures.
void layout(const std::filesystem::path& home, const std::string& serviceUrl) {
  ASSERT_EQ(std::system((std::string(TML_LAYOUT) + " " + TML_SKELETON + " " + home.string()).c_str()), 0);
  // Written after the skeleton is copied, so this install.ini, which points the folder at the dev
  // server, replaces any from the skeleton.
  std::ofstream(home / "config/install.ini") << "[install]\r\nserviceurl=" << serviceUrl << "\r\n";
}

TEST(ShelfE2e, UploadInOneFolderDownloadInAnother) {
  tml::test::TempDir work;
  // The account password holds a space, which is one reason the password reaches the CLI through
  // stdin rather than the command line. After startup, each of the next two server lines must hold
  // three tab-separated fields: name, author and address of a book.
  tml::e2e::DevServerProcess server(work / "state", 2, 3, {"--user", "reader:pass word"});
  ASSERT_FALSE(server.serviceUrl().empty());
  const auto lineA = tml::e2e::split(server.readLine(), '\t');
  const auto lineB = tml::e2e::split(server.readLine(), '\t');
  ASSERT_EQ(lineA.size(), 3u);
  ASSERT_EQ(lineB.size(), 3u);

  const auto a = work / "a";
  const auto b = work / "b";
  layout(a, server.serviceUrl());
  layout(b, server.serviceUrl());
  // Both books are added only to folder a. Folder b gets just the same category, so any book in b
  // afterwards came from the network shelf.
  for (const auto& line : {lineA, lineB}) {
    auto add = tml::e2e::runCli({"book", "add", "--home", a.string(), "--name", line[0], "--author", line[1],
                                 "--url", line[2], "--category", "书库"},
                                work / "add.err");
    ASSERT_EQ(add.exitCode, 0) << add.err;
  }
  auto category = tml::e2e::runCli({"category", "add", "--home", b.string(), "书库"}, work / "cat.err");
  ASSERT_EQ(category.exitCode, 0) << category.err;

  EXPECT_NE(cliWithPassword("wrong", "shelf upload --home " + a.string() + " --user reader", work / "up0"),
            0);
  ASSERT_EQ(cliWithPassword("pass word", "shelf upload --home " + a.string() + " --user reader", work / "up"),
            0)
      << readAll(work / "up.err");
  ASSERT_EQ(
      cliWithPassword("pass word", "shelf download --home " + b.string() + " --user reader", work / "down1"),
      0)
      << readAll(work / "down1.err");
  // A second download of the same shelf must succeed and print nothing, since both books are
  // already in b.
  ASSERT_EQ(
      cliWithPassword("pass word", "shelf download --home " + b.string() + " --user reader", work / "down2"),
      0);
  EXPECT_EQ(readAll(work / "down2"), "");

  auto listA = tml::e2e::runCli({"book", "list", "--home", a.string()}, work / "la.err");
  auto listB = tml::e2e::runCli({"book", "list", "--home", b.string()}, work / "lb.err");
  auto books = [](const std::string& tsv) {
    std::vector<std::vector<std::string>> out;
    for (auto row : tml::e2e::rows(tsv)) {
      row.erase(row.begin());  // the book id differs between folders
      out.push_back(row);
    }
    return out;
  };
  EXPECT_EQ(books(listB.out).size(), 2u);
  // The rows are compared in order, so both folders must list the books in the same order.
  EXPECT_EQ(books(listA.out), books(listB.out));
}

}  // namespace
