#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "download/download_controller.h"
#include "download/download_install.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "rules/site_rule.h"
#include "support/gui_fixture.h"
#include "support/http_server.h"

using namespace tml;
using gui::Command;

namespace {

// Holds a request's answer until the test lets it go.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_open; });
  }
  void open() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_cv.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_open = false;
};

// The commands that wait while a table of contents is read again.
constexpr Command kBlocked[] = {Command::syncOrder,  Command::redownloadNames,    Command::update,
                                Command::updateAll,  Command::updateAllBar,       Command::downloadUpdates,
                                Command::stopUpdate, Command::redownloadSelected, Command::redownloadBlank};

// A book of three chapters on a site of the test server, open in "当前阅读",
// with the download feature installed. The server outlives the window.
struct SiteBook {
  Gate gate;
  test::HttpServer server;
  test::GuiFixture f;
  library::Id bookId = 0;
  library::Id otherBook = 0;
  std::vector<library::Id> ids;
  gui::DownloadController* downloads = nullptr;

  SiteBook() {
    const auto cat = f.category("玄幻");
    bookId = f.book(cat, "书", "某人", server.url("/b/index.html"));
    otherBook = f.book(cat, "别的书");
    for (const char* n : {"1", "2", "3"})
      ids.push_back(
          f.chapter(bookId, std::string("Ch ") + n, "", server.url(std::string("/b/") + n + ".html")));
    f.start();
    std::string rule = "<dw><wk>" + rules::geturlkey(server.baseUrl()) +
                       "</wk><s0></s0><s1></s1><s2><a href='(\\d+)\\.html'>([^<]*)</a></s2><s3>$2</s3>"
                       "<s4>[webpath]$1.html</s4>";
    for (int i = 5; i < 11; ++i) rule += "<s" + std::to_string(i) + "></s" + std::to_string(i) + ">";
    w().siteRules().replace(std::make_shared<rules::SiteRules>(rule + "</dw>"));
    downloads = gui::installDownload(w(), w().panes());
    open(bookId);
  }
  // A handler blocked on the gate must be let go before the server can stop.
  ~SiteBook() { gate.open(); }

  gui::MainWindow& w() { return f.window(); }
  void open(library::Id id) { test::openBook(w(), id, QStringLiteral("书")); }
  QStringList listed() { return test::listedChapters(w()); }
  QStringList stored() {
    QStringList out;
    for (const auto& c : f.db().shownChapters(bookId, library::ChapterOrder::Paix).value())
      out << QString::fromStdString(c.zhangjieName);
    return out;
  }
  bool blocked() {
    for (Command c : kBlocked)
      if (w().command(c)->isEnabled()) return false;
    return true;
  }
  bool released() {
    for (Command c : kBlocked)
      if (!w().command(c)->isEnabled()) return false;
    return true;
  }
};

}  // namespace

class DownloadTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void syncOrderReadsTheSiteBesideTheWindow();
  void chapterNamesAreReadAgainForTheSelectedChapter();
  void quitEndsTheProgramDuringASlowFetch();
  void newBooksAndDeletedBooksReachTheWorker();
};

void DownloadTest::syncOrderReadsTheSiteBesideTheWindow() {
  SiteBook s;
  s.server.get("/b/index.html", [&](const httplib::Request&, httplib::Response& res) {
    s.gate.wait();
    res.set_content("<a href='3.html'>Ch 3</a><a href='1.html'>Ch 1</a><a href='2.html'>Ch 2</a>",
                    "text/html");
  });
  QSignalSpy changed(&s.w().events(), &gui::ShellEvents::chaptersChanged);
  s.w().command(Command::syncOrder)->trigger();
  QVERIFY(s.downloads->refetching());
  QVERIFY(s.blocked());
  // The window goes on while the site answers; nothing can start a download meanwhile.
  QTRY_COMPARE_WITH_TIMEOUT(s.server.requestCount(), size_t(1), 10000);
  QVERIFY(!s.downloads->startdown(s.w().panes().bookshelf->getbn(s.bookId), download::DownMode::Full));
  // The user opens another book before the page arrives: the order still
  // goes to the book the command was given for.
  s.open(s.otherBook);
  s.gate.open();
  QTRY_VERIFY_WITH_TIMEOUT(!s.downloads->refetching(), 10000);
  QVERIFY(s.released());
  QCOMPARE(s.stored(), (QStringList{"Ch 3", "Ch 1", "Ch 2"}));
  QCOMPARE(changed.count(), 1);
  QCOMPARE(changed.at(0).at(0).toLongLong(), s.bookId);
  QVERIFY(s.listed().isEmpty());
  s.open(s.bookId);
  QCOMPARE(s.listed(), (QStringList{"Ch 3", "Ch 1", "Ch 2"}));
}

void DownloadTest::chapterNamesAreReadAgainForTheSelectedChapter() {
  SiteBook s;
  s.server.getBody("/b/index.html",
                   "<a href='1.html'>Ch 1 new</a><a href='2.html'>Ch 2 new</a><a href='3.html'>Ch 3 new</a>");
  gui::ChapterView* list = s.w().panes().chapters->mululv();
  test::ModalResponder responder;
  list->clearSelection();
  s.w().command(Command::redownloadNames)->trigger();
  QCOMPARE(responder.messages, QStringList{QStringLiteral("当前没有选中任何章节!")});
  QVERIFY(!s.downloads->refetching());

  list->selectOnly(1);
  s.w().command(Command::redownloadNames)->trigger();
  QVERIFY(s.blocked());
  QTRY_VERIFY_WITH_TIMEOUT(!s.downloads->refetching(), 10000);
  QVERIFY(s.released());
  QCOMPARE(s.stored(), (QStringList{"Ch 1", "Ch 2 new", "Ch 3"}));
  QCOMPARE(s.listed(), (QStringList{"Ch 1", "Ch 2 new", "Ch 3"}));
  QCOMPARE(list->selectedRow(), 1);
  QCOMPARE(responder.messages.size(), 1);
}

void DownloadTest::quitEndsTheProgramDuringASlowFetch() {
  SiteBook s;
  // The page trickles in for far longer than any test runs, never slowly
  // enough for the read time-out: only a cancelled fetch lets the window go.
  s.server.getDrip("/b/index.html", std::string(100000, 'x'), std::chrono::milliseconds(20));
  int quits = 0;
  s.w().quitProgram = [&] { ++quits; };
  s.w().command(Command::syncOrder)->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(s.server.requestCount(), size_t(1), 10000);
  s.w().command(Command::quit)->trigger();
  QCOMPARE(quits, 1);
  s.f.end();
  QCOMPARE(s.stored(), (QStringList{"Ch 1", "Ch 2", "Ch 3"}));
}

void DownloadTest::newBooksAndDeletedBooksReachTheWorker() {
  SiteBook s;
  // A site whose table of contents never arrives keeps a worker busy.
  s.server.get("/slow/index.html", [&](const httplib::Request&, httplib::Response& res) {
    s.server.stallUntilStopped();
    res.status = 500;
  });
  gui::BookshelfController* shelf = s.w().panes().bookshelf;
  QSignalSpy state(&s.w().events(), &gui::ShellEvents::downloadStateChanged);
  // A book added while nothing runs starts downloading at once.
  QVERIFY(shelf->newbook_do(QStringLiteral("慢书"), QStringLiteral("某人"), library::DuplicateCheck::allow,
                            library::DownType::updated,
                            QString::fromStdString(s.server.url("/slow/index.html")),
                            QStringLiteral("玄幻")));
  const library::Id slow = shelf->model()->root()->children.front()->children.back()->item.id;
  QVERIFY(s.downloads->running());
  QCOMPARE(state.count(), 1);
  QCOMPARE(state.at(0), (QList<QVariant>{qint64(slow), true}));
  // One added while it runs is only added.
  QVERIFY(shelf->newbook_do(QStringLiteral("第二本"), QStringLiteral("某人"), library::DuplicateCheck::allow,
                            library::DownType::updated, QString::fromStdString(s.server.url("/b/")),
                            QStringLiteral("玄幻")));
  QCOMPARE(state.count(), 1);
  // Deleting the book being downloaded stops its worker first.
  shelf->delebook(shelf->getbn(slow), true);
  QVERIFY(!s.downloads->running());
  QCOMPARE(state.count(), 2);
  QCOMPARE(state.at(1), (QList<QVariant>{qint64(slow), false}));
  QVERIFY(!s.f.db().book(slow)->has_value());
}

TML_GUI_TEST_MAIN(DownloadTest)
#include "download_test.moc"
