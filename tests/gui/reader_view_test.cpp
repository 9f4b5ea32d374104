/*
 * GUI tests for the chapter reader and the download controller, run against a real main window.
 * ReaderSetup builds a fixture folder with one book of four chapters, copies in the reader
 * template, starts the window and installs both features. Each test drives the window through its
 * named command actions or direct calls such as viewbook and startdown. It then checks the
 * database counts, the chapter list selection and the web page's plain text. shownText is the sync
 * point: it waits for chapterShown and then fetches the page text asynchronously, so every
 * navigation step is followed by a call to it before anything is asserted.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QWebEngineView>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/web_page.h"
#include "download/download_controller.h"
#include "download/download_install.h"
#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/bookshelf_view.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "reader/chapter_reader.h"
#include "reader/reader_install.h"
#include "rules/site_rule.h"
#include "support/gui_fixture.h"
#include "support/http_server.h"
#include "text/codec.h"

using namespace tml;

namespace {

// A book of four chapters with texts, the shipped template in the program
// folder, and the reader installed.
struct ReaderSetup {
  // Owns the temporary folder, the database and the main window; every other member is filled from
  // it in the constructor.
  test::GuiFixture f;
  library::Id bookId = 0;
  std::vector<library::Id> ids;
  // Filled by installReader after the window starts; reader is the object the tests call viewbook
  // on and spy for chapterShown.
  gui::ReaderFeatures features;
  gui::DownloadController* downloads = nullptr;

  ReaderSetup() {
    // Runs before f.start() so the template is already in place when the window opens; copy_file
    // with default options throws if the target already exists.
    std::filesystem::copy_file(std::filesystem::path(TML_SOURCE_DIR) / "data/skeleton/book/bank.html",
                               f.folder() / "book/bank.html");
    bookId = f.book(f.category("玄幻"), "星海行");
    // The third name carries literal markup so movesBetweenChapters can check that it comes back
    // as text rather than a bold tag.
    const char* names[] = {"第一章 江边风波", "第二章 夜雨", "第三章 <b>灯</b>", "第四章 归途"};
    const fs::AppPaths paths{f.folder().path()};
    // ids[i] is the chapter at list row i, so rows 0 to 3 in the tests map to these chapters in
    // order.
    for (int i = 0; i < 4; ++i) {
      ids.push_back(f.chapter(bookId, names[i], "第一卷", "http://a.test/" + std::to_string(i) + ".html"));
      // Each text starts with the chapter's 1-based number, e.g. i = 0 gives "第1段", which the
      // first test looks for.
      const std::string text =
          "　　第" + std::to_string(i + 1) +
          "段，山风吹过，树叶沙沙作响。\r\n　　灯火在夜色中摇晃，他低声说道：“这条路还很长。”\r\n";
      // writeChapterText reports failure with a truthy value, so any non-zero result aborts the
      // setup.
      if (library::writeChapterText(paths, bookId, ids.back(), text)) qFatal("cannot write a chapter");
      // setZishutongji returns true on success, the reverse of the call above.
      if (!f.db().setZishutongji(bookId, ids.back(), 40)) qFatal("cannot set a count");
    }
    // Data is written first; the reader and download features are installed only after start
    // because they attach to the running window's panes.
    f.start();
    features = gui::installReader(w(), w().panes());
    downloads = gui::installDownload(w(), w().panes());
  }
  gui::MainWindow& w() { return f.window(); }
  // Starts at 4, one per chapter, and drops by one each time a chapter is first shown.
  int unread() { return static_cast<int>(f.db().unreadCount(bookId).value()); }
  int selected() { return w().panes().chapters->mululv()->selectedRow(); }
  // Waits for the page to show the chapter and returns the page's text.
  QString shownText() {
    // The spy only records emissions made after this line, so a chapter shown before the call is
    // missed and the wait times out.
    QSignalSpy shown(features.reader, &gui::ChapterReader::chapterShown);
    // On time-out an empty string comes back, so the callers' contains checks fail instead of
    // hanging.
    if (!shown.wait(20000)) return {};
    // Shared with the callback, which may still come after a time-out.
    auto text = std::make_shared<std::optional<QString>>();
    // toPlainText delivers its result later through the callback, so the result is written into
    // the shared slot.
    w().panes().web->page()->toPlainText([text](const QString& t) { *text = t; });
    // qWaitFor keeps the event loop running so the callback can fire; after 10 s the result is an
    // empty string.
    if (!QTest::qWaitFor([&] { return text->has_value(); }, 10000)) return {};
    // The first dereference goes through the shared_ptr and the second through the optional, which
    // is known to hold a value here.
    return **text;
  }
};

}  // namespace

class ReaderViewTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void openingABookShowsAndMarksTheFirstChapter();
  void movesBetweenChapters();
  void severalSelectedShowTheFirst();
  void latestUpdatesPaneShowsAndMarksRead();
  void pageCommandsAreCaughtAndLinksFollowed();
  void downloadStatusBarAndStop();
  void storedImagesShow();
  void updateButtonStopsARunningWorker();
};

void ReaderViewTest::openingABookShowsAndMarksTheFirstChapter() {
  ReaderSetup s;
  QCOMPARE(s.unread(), 4);
  // The shelf node is fetched before reading so its label can be checked once the unread count
  // changes.
  gui::ShelfNode* node = s.w().panes().bookshelf->getbn(s.bookId);
  s.w().command(QStringLiteral("readNovel"));  // present and enabled
  QVERIFY(s.w().command(QStringLiteral("readNovel"))->isEnabled());
  s.features.reader->viewbook(s.bookId, nullptr);
  QCOMPARE(s.w().currentBook().id, s.bookId);
  QCOMPARE(s.w().activepane(), 4);
  QCOMPARE(s.selected(), 0);
  const QString text = s.shownText();
  QVERIFY2(text.contains(QStringLiteral("第一章 江边风波")), qPrintable(text));
  QVERIFY(text.contains(QStringLiteral("第1段，山风吹过")));
  QVERIFY(s.w().panes().chapters->mululv()->chapterModel()->isRead(0));
  QCOMPARE(s.unread(), 3);
  // The node's label carries the unread count in parentheses: 4 before, 3 after the first chapter
  // is shown.
  QVERIFY(node->text.contains(QStringLiteral("(3)")));

  // A screenshot of the default template for a person to look at.
  if (qEnvironmentVariableIsSet("TML_SCREENSHOT")) {
    s.w().resize(1180, 780);
    // Gives the page time to render before the window is grabbed.
    QTest::qWait(1500);
    QVERIFY(s.w().grab().save(qEnvironmentVariable("TML_SCREENSHOT")));
  }
}

void ReaderViewTest::movesBetweenChapters() {
  ReaderSetup s;
  s.features.reader->viewbook(s.bookId);
  // The text is discarded; the call only waits until the first chapter is on screen before "next"
  // is triggered.
  s.shownText();
  s.w().command(QStringLiteral("nextChapter"))->trigger();
  QVERIFY(s.shownText().contains(QStringLiteral("第二章 夜雨")));
  QCOMPARE(s.selected(), 1);
  // The chapter name is text, never markup.
  s.w().command(QStringLiteral("nextChapter"))->trigger();
  // Finding the literal "<b>" in the plain text proves the name was escaped, not rendered.
  QVERIFY(s.shownText().contains(QStringLiteral("第三章 <b>灯</b>")));
  s.w().command(QStringLiteral("prevChapter"))->trigger();
  s.shownText();
  QCOMPARE(s.selected(), 1);
  // First unread: chapter 4 (index 3); then "next" on the last one shows it again.
  s.w().command(QStringLiteral("firstUnread"))->trigger();
  s.shownText();
  // Rows 0 to 2 are already read, so the first unread chapter is row 3, and showing it brings the
  // count to 0.
  QCOMPARE(s.selected(), 3);
  QCOMPARE(s.unread(), 0);
  s.w().command(QStringLiteral("jumpNext"))->trigger();
  QVERIFY(s.shownText().contains(QStringLiteral("第四章 归途")));
  QCOMPARE(s.selected(), 3);
  // Every chapter read: "noread" does nothing.
  QSignalSpy shown(s.features.reader, &gui::ChapterReader::chapterShown);
  s.w().command(QStringLiteral("jumpNoread"))->trigger();
  // Passes only if the 1.5 s wait ends with no chapterShown emission.
  QVERIFY(!shown.wait(1500));
  // The template's own "上一章" link moves back.
  s.w().command(QStringLiteral("jumpFirst"))->trigger();
  s.shownText();
  s.w().command(QStringLiteral("jumpEnd"))->trigger();
  s.shownText();
  // After jumpEnd the page shows row 3; clicking the template's viewtype=last link should land on
  // row 2.
  s.w().panes().web->page()->runJavaScript(
      QStringLiteral("document.querySelector('a[href*=\"viewtype=last\"]').click();"));
  QVERIFY(s.shownText().contains(QStringLiteral("第三章")));
  QCOMPARE(s.selected(), 2);
}

void ReaderViewTest::severalSelectedShowTheFirst() {
  ReaderSetup s;
  s.features.reader->viewbook(s.bookId);
  s.shownText();
  gui::ChapterView* list = s.w().panes().chapters->mululv();
  // Clicks the centre of the row's cell; with no modifiers this replaces the selection.
  auto click = [&](int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods,
                      list->visualRect(list->chapterModel()->index(row, 0)).center());
  };
  click(1);
  QVERIFY(s.shownText().contains(QStringLiteral("第二章 夜雨")));
  // A ctrl-click adds row 3 to the selection, but the page keeps showing row 1.
  click(3, Qt::ControlModifier);
  QVERIFY(s.shownText().contains(QStringLiteral("第二章 夜雨")));
  // The row clicked last is neither shown nor marked read.
  QVERIFY(!list->chapterModel()->isRead(3));
  // Only rows 0 and 1 have been shown, so 2 of the 4 chapters remain unread.
  QCOMPARE(s.unread(), 2);
}

void ReaderViewTest::latestUpdatesPaneShowsAndMarksRead() {
  ReaderSetup s;
  s.w().topbpClick(3);
  // The latest-updates list is drawn directly so that it holds all four chapters of the only book.
  s.w().panes().chapters->drawnewdlv();
  gui::ChapterView* latest = s.w().panes().chapters->newdlv();
  QCOMPARE(latest->chapterModel()->size(), 4);
  // Selecting the row is enough to show it; shownText then waits for the resulting chapterShown.
  latest->selectOnly(2);
  const library::Id shownId = latest->chapterModel()->row(2).chapter.zhangjieId;
  QVERIFY(
      s.shownText().contains(QString::fromStdString(latest->chapterModel()->row(2).chapter.zhangjieName)));
  // readState 1 for the shown chapter goes with the unread count falling from 4 to 3.
  QCOMPARE(s.f.db().readState(s.bookId, shownId).value(), 1);
  QCOMPARE(s.unread(), 3);
  // "阅读本书" opens the row's book.
  s.w().command(QStringLiteral("readBook"))->trigger();
  QCOMPARE(s.w().currentBook().id, s.bookId);
  QCOMPARE(s.w().activepane(), 4);
}

void ReaderViewTest::pageCommandsAreCaughtAndLinksFollowed() {
  ReaderSetup s;
  std::vector<reader::AddBookRequest> added;
  connect(s.features.reader, &gui::ChapterReader::addBookRequested, this,
          [&](const reader::AddBookRequest& r) { added.push_back(r); });
  const auto page = s.f.folder() / "book/links.html";
  // writeFileAtomic returns a falsy value on success. The page is converted to GBK so its bytes
  // match the declared charset.
  QVERIFY(!fs::writeFileAtomic(
      page,
      text::utf8ToGbk(
          "<html><head><meta charset=gbk></head><body>"
          "<a id=add href=\"about:blank?[act/addbook][bookname/星海行][bookurl/http://a.test/b/]\">加入</a>"
          "<a id=other href=\"about:blank?[act/uskin]\">皮肤</a>"
          "<a id=plain href=\"book/nowhere.html?x=1\">普通</a></body></html>")));
  QSignalSpy loaded(s.w().panes().web, &QWebEngineView::loadFinished);
  s.w().panes().web->load(QUrl::fromLocalFile(QString::fromStdString(page.string())));
  QVERIFY(loaded.wait(20000));
  s.w().panes().web->page()->runJavaScript(QStringLiteral("document.getElementById('add').click();"));
  // QTRY keeps the event loop running until the click's request arrives or 10 s pass.
  QTRY_COMPARE_WITH_TIMEOUT(added.size(), size_t(1), 10000);
  QCOMPARE(added[0].bookName, std::string("星海行"));
  QCOMPARE(added[0].bookUrl, std::string("http://a.test/b/"));
  // The other command is caught as well (the positive signal) and does nothing.
  QSignalSpy caught(s.w().panes().webPage, &gui::WebPage::pageCommand);
  s.w().panes().web->page()->runJavaScript(QStringLiteral("document.getElementById('other').click();"));
  QVERIFY(caught.wait(10000));
  // The first argument of pageCommand is the command text, here the one holding uskin.
  QVERIFY(caught.at(0).at(0).toString().contains(QStringLiteral("uskin")));
  QCOMPARE(added.size(), size_t(1));
  // The page stays on links.html, so command links are not navigated.
  QVERIFY(s.w().panes().web->url().toString().endsWith(QStringLiteral("links.html")));
  // An ordinary link is followed.
  s.w().panes().web->page()->runJavaScript(QStringLiteral("document.getElementById('plain').click();"));
  QTRY_VERIFY_WITH_TIMEOUT(s.w().panes().web->url().toString().contains(QStringLiteral("nowhere.html")),
                           10000);
}

void ReaderViewTest::downloadStatusBarAndStop() {
  ReaderSetup s;
  // A book whose site has no rule: the worker ends at once and the window is idle again.
  gui::ShelfNode* node = s.w().panes().bookshelf->getbn(s.bookId);
  // Both spies exist before startdown, so the start and end emissions are both recorded.
  QSignalSpy state(&s.w().events(), &gui::ShellEvents::downloadStateChanged);
  QSignalSpy chapters(&s.w().events(), &gui::ShellEvents::chaptersChanged);
  QVERIFY(s.downloads->startdown(node, download::DownMode::Full));
  QVERIFY(s.downloads->running());
  QVERIFY(node->updating);
  QVERIFY(!s.w().findChild<QStatusBar*>(QStringLiteral("downsb"))->isHidden());
  QCOMPARE(s.w().command(QStringLiteral("update"))->iconText(), QStringLiteral("停止更新"));
  // Expects exactly two state changes: (bookId, true) at start and (bookId, false) at end. The id
  // is compared as qint64.
  QTRY_COMPARE_WITH_TIMEOUT(state.count(), 2, 10000);
  QCOMPARE(state.at(0), (QList<QVariant>{qint64(s.bookId), true}));
  QCOMPARE(state.at(1), (QList<QVariant>{qint64(s.bookId), false}));
  QCOMPARE(chapters.count(), 1);
  QVERIFY(!s.downloads->running());
  // The status line goes when the worker ends.
  QVERIFY(s.w().findChild<QStatusBar*>(QStringLiteral("downsb"))->isHidden());
  QCOMPARE(s.w().command(QStringLiteral("update"))->iconText(), QStringLiteral("更新"));
  QCOMPARE(s.w().command(QStringLiteral("updateAllBar"))->iconText(), QStringLiteral("更新全部"));
  QVERIFY(!node->updating);

  // Update all visits the shelf and switches its timer off at the end.
  s.w().command(QStringLiteral("updateAllBar"))->trigger();
  QVERIFY(s.downloads->updateAllActive());
  // Polls until the update-all pass over the shelf has finished.
  QTRY_VERIFY_WITH_TIMEOUT(!s.downloads->updateAllActive(), 10000);
  QVERIFY(!s.downloads->running());
}

void ReaderViewTest::storedImagesShow() {
  ReaderSetup s;
  // A chapter as the download worker stores it: a tag pointing into the
  // chapter's image folder, with backslashes.
  const fs::AppPaths paths{s.f.folder().path()};
  const library::Id id = s.ids[0];
  const auto folder = library::chapterImageFolder(paths, s.bookId, id);
  std::filesystem::create_directories(folder);
  const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                               0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                               0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
                               0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
                               0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00,
                               0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // Written under the name 0.png in the chapter's image folder, which is where the tag below
  // points.
  QVERIFY(
      !fs::writeFileAtomic(folder / "0.png", std::string(reinterpret_cast<const char*>(png), sizeof png)));
  // A relative path with backslashes; for book 5 and chapter 7 it reads "5\7\0.png".
  const std::string tag = "<img src=\"" + std::to_string(s.bookId) + "\\" + std::to_string(id) + "\\0.png\">";
  // Replaces the chapter's text with just the tag and a CRLF.
  QVERIFY(!fs::writeFileAtomic(library::chapterTextPath(paths, s.bookId, id), tag + "\r\n"));
  s.features.reader->viewbook(s.bookId);
  s.shownText();
  int width = -1;
  // QTRY re-runs the lambda on each poll. runJavaScript answers asynchronously, so the qWait lets
  // the callback set width. The result is -2 with no image, and naturalWidth stays 0 until the
  // image is decoded.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        s.w().panes().web->page()->runJavaScript(
            QStringLiteral("document.images.length ? document.images[0].naturalWidth : -2"),
            [&](const QVariant& v) { width = v.toInt(); });
        QTest::qWait(100);
        return width == 1;
      }(),
      10000);
}

void ReaderViewTest::updateButtonStopsARunningWorker() {
  // Declared before s, so the window and its worker are destroyed before the server.
  test::HttpServer server;
  ReaderSetup s;
  // A site whose table of contents never arrives keeps the worker busy.
  const library::Id book =
      s.f.db()
          .insertBook(s.f.db().categories()->front().typeId, "慢书", "某人", server.url("/slow/index.html"))
          .value();
  // The handler holds the request in stallUntilStopped and only then answers 500, so the worker
  // stays on the table-of-contents step.
  server.get("/slow/index.html", [&](const httplib::Request&, httplib::Response& res) {
    server.stallUntilStopped();
    res.status = 500;
  });
  // Gives the server's site a rule keyed by geturlkey of its base address, with s0 to s10 all set
  // to "x". Unlike in downloadStatusBarAndStop, the worker does not end at once.
  std::string rule = "<dw><wk>" + rules::geturlkey(server.baseUrl()) + "</wk>";
  for (int i = 0; i < 11; ++i) rule += "<s" + std::to_string(i) + ">x</s" + std::to_string(i) + ">";
  s.w().siteRules().replace(std::make_shared<rules::SiteRules>(rule + "</dw>"));
  // Redraws the shelf so the newly inserted book gets a node for getbn.
  s.w().panes().bookshelf->drawbookpanel();
  s.features.reader->viewbook(book);
  QCOMPARE(s.w().currentBook().id, book);

  // The cache key is kept so the menu action's icon can later be shown unchanged while the toolbar
  // button turns into "stop".
  const qint64 menuIcon = s.w().command(QStringLiteral("updateAll"))->icon().cacheKey();
  s.w().command(QStringLiteral("update"))->trigger();
  QVERIFY(s.downloads->running());
  gui::ShelfNode* node = s.w().panes().bookshelf->getbn(book);
  QVERIFY(node->updating);
  auto* downsb = s.w().findChild<QStatusBar*>(QStringLiteral("downsb"));
  QTRY_COMPARE_WITH_TIMEOUT(downsb->findChild<QLabel*>(QStringLiteral("downsb1"))->text(),
                            QStringLiteral("更新章节列表..."), 10000);
  // A second start is refused with a notice while the worker runs.
  test::ModalResponder responder;
  // The book's node is made current so downloadUpdates acts on it.
  s.w().panes().bookshelf->view()->setCurrentIndex(s.w().panes().bookshelf->model()->indexOf(node));
  s.w().command(QStringLiteral("downloadUpdates"))->trigger();
  QCOMPARE(responder.messages, QStringList{QStringLiteral("当前有小说正在更新，不可以同时更新多本小说!")});
  // The book menu's "更新全部" is refused the same way; it is not the
  // toolbar's button, which now stops.
  QAction* menuAll = s.w().command(QStringLiteral("updateAll"));
  QCOMPARE(menuAll->text(), QStringLiteral("更新全部"));
  QCOMPARE(menuAll->icon().cacheKey(), menuIcon);
  QCOMPARE(s.w().command(QStringLiteral("updateAllBar"))->iconText(), QStringLiteral("停止更新"));
  menuAll->trigger();
  QCOMPARE(responder.messages.size(), 2);
  QCOMPARE(responder.messages.last(), QStringLiteral("当前有小说正在更新，不可以同时更新多本小说!"));
  QVERIFY(s.downloads->running());
  // The refused update-all started nothing; the single worker is still the one from before.
  QVERIFY(!s.downloads->updateAllActive());
  QVERIFY(node->updating);

  s.w().command(QStringLiteral("update"))->trigger();  // the button now reads "停止更新"
  // The stop takes effect synchronously: right after the trigger the worker is gone, the status
  // bar is hidden and the button reads "更新" again.
  QVERIFY(!s.downloads->running());
  QVERIFY(downsb->isHidden());
  QCOMPARE(s.w().command(QStringLiteral("update"))->iconText(), QStringLiteral("更新"));
  QVERIFY(!node->updating);
}

TML_GUI_TEST_MAIN(ReaderViewTest)
#include "reader_view_test.moc"
