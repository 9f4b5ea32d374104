// tomeloft-cli book add/update against tomeloft-devserver, as separate processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "demo_library_fixture.h"
#include "e2e_support.h"
#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "support/temp_dir.h"
#include "text/readtxt.h"

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using tml::e2e::rows;

class BookE2e : public tml::e2e::DemoLibraryTest {
 protected:
  void SetUp() override { startDemo(150, m_serverOptions); }

  // Every chapter of the book has its whole file and the count of that file.
  void expectComplete(const std::string& bookId, std::size_t chapters) {
    auto list = rows(cli({"book", "chapters", "--home", home(), bookId}).out);
    ASSERT_EQ(list.size(), chapters);
    const tml::fs::AppPaths paths{m_home.path()};
    for (const auto& r : list) {
      ASSERT_EQ(r.size(), 7u);
      std::string bytes;
      ASSERT_TRUE(tml::fs::readFile(
          tml::library::chapterTextPath(paths, std::stoll(bookId), std::stoll(r[0])), bytes))
          << r[2];
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << r[2];
      EXPECT_EQ(std::to_string(tml::text::zishutj(bytes.substr(0, bytes.size() - 2))), r[5]) << r[2];
      EXPECT_NE(r[5], "0") << r[2];
    }
  }

  std::vector<std::string> m_serverOptions;
};

// The dev server holds the page of chapter kHeld until the test releases it.
class HeldBookE2e : public BookE2e {
 protected:
  static constexpr int kHeld = 60;
  HeldBookE2e() { m_serverOptions = {"--hold-chapter", std::to_string(kHeld)}; }

  void release() {
    httplib::Client client("127.0.0.1", m_server->port());
    auto res = client.Get("/__release");
    ASSERT_TRUE(res && res->status == 200);
  }
};

// A distant site: every answer waits, so a parallel download is still under
// way when the test kills it.
class DistantBookE2e : public BookE2e {
 protected:
  DistantBookE2e() { m_serverOptions = {"--latency", "30"}; }
};

}  // namespace

TEST_F(BookE2e, AddUpdateThenNothingMoreToFetch) {
  // A category made beforehand is the one the book joins; adding it again changes nothing.
  auto category = cli({"category", "add", "--home", home(), "玄幻"});
  ASSERT_EQ(category.exitCode, 0);
  EXPECT_EQ(cli({"category", "add", "--home", home(), "玄幻"}).out, category.out);
  EXPECT_EQ(rows(cli({"category", "list", "--home", home()}).out).size(), 1u);

  auto added = cli({"book", "add", "--home", home(), "--name", "逍遥神帝", "--author", "某人", "--url", m_toc,
                    "--category", "玄幻"});
  ASSERT_EQ(added.exitCode, 0);
  const std::string id = added.out.substr(0, added.out.find('\n'));
  auto listed = rows(cli({"book", "list", "--home", home()}).out);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], (std::vector<std::string>{id, "玄幻", "逍遥神帝", "某人", m_toc, "0"}));

  auto first = cli({"book", "update", "--home", home(), id});
  ASSERT_EQ(first.exitCode, 0);
  EXPECT_NE(first.out.find("本次下载 150"), std::string::npos) << first.out;
  expectComplete(id, 150);
  EXPECT_EQ(rows(cli({"book", "list", "--home", home()}).out)[0][5], "150");

  auto second = cli({"book", "update", "--home", home(), "--all"});
  ASSERT_EQ(second.exitCode, 0);
  EXPECT_NE(second.out.find("本次下载 0\t空白 0"), std::string::npos) << second.out;

  auto text = cli({"book", "text", "--home", home(), id,
                   rows(cli({"book", "chapters", "--home", home(), id}).out)[0][0]});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("\u3000\u3000"), std::string::npos);

  // Bad input: one line, non-zero.
  EXPECT_NE(cli({"book", "text", "--home", home(), id, "x"}).exitCode, 0);
  EXPECT_NE(cli({"book", "update", "--home", home(), "999"}).exitCode, 0);
  EXPECT_NE(cli({"book", "add", "--home", home(), "--name", "n", "--author", "a", "--url", "ftp://x",
                 "--category", "c"})
                .exitCode,
            0);
}

TEST_F(HeldBookE2e, KilledInTheMiddleThenUpdatedAgainEndsComplete) {
  auto added = cli({"book", "add", "--home", home(), "--name", "逍遥神帝", "--author", "某人", "--url", m_toc,
                    "--category", "玄幻"});
  ASSERT_EQ(added.exitCode, 0);
  const std::string id = added.out.substr(0, added.out.find('\n'));

  tml::e2e::ChildProcess update({TML_CLI, "book", "update", "--home", home(), id});
  // The worker fetches in order and the server holds chapter kHeld, so the
  // update cannot finish: wait until every chapter before it is stored.
  auto db = tml::library::LibraryDb::open(stdfs::path(home()) / "db/book.dat");
  ASSERT_TRUE(db);
  const std::size_t blankWhileHeld = 150 - (kHeld - 1);
  bool partway = false;
  for (int i = 0; i < 3000 && !partway; ++i) {
    std::this_thread::sleep_for(20ms);
    auto all = db->shownChapters(std::stoll(id), tml::library::ChapterOrder::Paix);
    auto blank = db->blankChapters(std::stoll(id));
    partway = all && blank && all->size() == 150 && blank->size() == blankWhileHeld;
  }
  ASSERT_TRUE(partway) << "the chapters before the held one were not stored";
  std::string line;
  while (!(line = m_server->readLine()).empty() && !line.starts_with("held\t")) {
  }
  ASSERT_TRUE(line.starts_with("held\t")) << "the held chapter was never asked for";

  // Killed without warning while its request for chapter kHeld is open.
  update.kill(SIGKILL);
  update.wait();
  auto blank = db->blankChapters(std::stoll(id));
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->size(), blankWhileHeld);

  release();
  ASSERT_EQ(cli({"book", "update", "--home", home(), id}).exitCode, 0);
  expectComplete(id, 150);
}

TEST_F(BookE2e, TwoUpdatesOfOneFolderAtOnceTakeTurns) {
  auto added = cli({"book", "add", "--home", home(), "--name", "逍遥神帝", "--author", "某人", "--url", m_toc,
                    "--category", "玄幻"});
  ASSERT_EQ(added.exitCode, 0);
  const std::string id = added.out.substr(0, added.out.find('\n'));

  // This test plays the other program: it holds the folder's download lock.
  const stdfs::path lockFile = stdfs::path(home()) / "db/download.lock";
  int lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);

  // Without --wait the command says so and fails, having changed nothing.
  auto refused = cli({"book", "update", "--home", home(), id});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.err.find("另一个程序正在更新此书库"), std::string::npos) << refused.err;
  EXPECT_TRUE(rows(cli({"book", "chapters", "--home", home(), id}).out).empty());

  // Two runs with --wait both wait, then take turns once the lock is let go.
  const stdfs::path errA = m_state / "a.err", errB = m_state / "b.err";
  tml::e2e::ChildProcess a({TML_CLI, "book", "update", "--wait", "--home", home(), id}, errA.string());
  tml::e2e::ChildProcess b({TML_CLI, "book", "update", "--wait", "--home", home(), id}, errB.string());
  auto waiting = [](const stdfs::path& err) {
    std::string text;
    return tml::fs::readFile(err, text) &&
           text.find("另一个程序正在更新此书库，等待中…") != std::string::npos;
  };
  for (int i = 0; i < 1500 && !(waiting(errA) && waiting(errB)); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(waiting(errA) && waiting(errB));
  ::close(lockFd);
  const std::string outA = a.readAll(), outB = b.readAll();
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(b.wait(), 0);
  EXPECT_NE((outA + outB).find("本次下载 150"), std::string::npos) << outA << outB;

  expectComplete(id, 150);
  std::set<std::string> urls, paix;
  for (const auto& r : rows(cli({"book", "chapters", "--home", home(), id}).out)) {
    urls.insert(r[4]);
    paix.insert(r[1]);
  }
  EXPECT_EQ(urls.size(), 150u);
  EXPECT_EQ(paix.size(), 150u);
}

TEST_F(DistantBookE2e, KilledDuringAParallelDownloadLeavesNoCountedChapterWithoutItsWholeFile) {
  auto added = cli({"book", "add", "--home", home(), "--name", "逍遥神帝", "--author", "某人", "--url", m_toc,
                    "--category", "玄幻"});
  ASSERT_EQ(added.exitCode, 0);
  const std::string id = added.out.substr(0, added.out.find('\n'));

  tml::e2e::ChildProcess update({TML_CLI, "book", "update", "--threads", "6", "--home", home(), id});
  auto db = tml::library::LibraryDb::open(stdfs::path(home()) / "db/book.dat");
  ASSERT_TRUE(db);
  // Killed once a fair part of the book is stored, while six fetches run and
  // the saver is busy with the next batch.
  bool partway = false;
  for (int i = 0; i < 3000 && !partway; ++i) {
    std::this_thread::sleep_for(5ms);
    auto all = db->shownChapters(std::stoll(id), tml::library::ChapterOrder::Paix);
    auto blank = db->blankChapters(std::stoll(id));
    partway = all && blank && all->size() == 150 && blank->size() <= 110;
  }
  update.kill(SIGKILL);
  update.wait();
  ASSERT_TRUE(partway) << "the download did not get going";

  const tml::fs::AppPaths paths{m_home.path()};
  auto list = rows(cli({"book", "chapters", "--home", home(), id}).out);
  ASSERT_EQ(list.size(), 150u);
  std::size_t counted = 0;
  for (const auto& r : list) {
    if (r[5] == "0") continue;
    ++counted;
    std::string bytes;
    ASSERT_TRUE(
        tml::fs::readFile(tml::library::chapterTextPath(paths, std::stoll(id), std::stoll(r[0])), bytes))
        << r[2];
    ASSERT_GE(bytes.size(), 2u) << r[2];
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << r[2];
    EXPECT_EQ(std::to_string(tml::text::zishutj(bytes.substr(0, bytes.size() - 2))), r[5]) << r[2];
  }
  EXPECT_GE(counted, 40u);
  EXPECT_LT(counted, 150u);

  // The next update fetches the rest.
  ASSERT_EQ(cli({"book", "update", "--threads", "6", "--home", home(), id}).exitCode, 0);
  expectComplete(id, 150);
}
