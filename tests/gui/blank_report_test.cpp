#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <stdexcept>

#include "download/download_controller.h"
#include "download/download_install.h"
#include "library/bookshelf_controller.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "rules/site_rule.h"
#include "support/gui_fixture.h"
#include "support/http_server.h"
#include "text/codec.h"

using namespace tml;
using gui::Command;

namespace {

// Saves a screenshot for a person to look at when TML_SHOT_DIR is set.
void shot(QWidget* w, const char* name) {
  if (!qEnvironmentVariableIsSet("TML_SHOT_DIR")) return;
  w->grab().save(qEnvironmentVariable("TML_SHOT_DIR") + QStringLiteral("/h3-") + QString::fromLatin1(name) +
                 QStringLiteral(".png"));
}

// A book on a site of the test server whose chapters stay blank for every
// reason the report groups: one on a host without a rule, one the site
// refuses, one the rules cut down to nothing, one the site's "please slow
// down" page. Another book has one chapter with text and one without.
struct BlankBook {
  test::HttpServer server;
  test::GuiFixture f;
  library::Id bookId = 0;
  library::Id otherBook = 0;
  gui::DownloadController* downloads = nullptr;

  BlankBook() {
    const auto cat = f.category("玄幻");
    bookId = f.book(cat, "书", "某人", server.url("/b/index.html"));
    f.chapter(bookId, "外站章节", "", "http://127.0.0.2:9/x.html");
    otherBook = f.book(cat, "别的书");
    const library::Id read = f.chapter(otherBook, "有字的章节", "", "http://example.test/1.html");
    f.chapter(otherBook, "没字的章节", "", "http://example.test/2.html");
    if (!f.db().setZishutongji(otherBook, read, 1200)) throw std::runtime_error(f.db().lastError());
    f.start();
    std::string rule = "<dw><wk>" + rules::geturlkey(server.baseUrl()) +
                       "</wk><s0></s0><s1></s1><s2><a href='(\\d+)\\.html'>([^<]*)</a></s2><s3>$2</s3>"
                       "<s4>[webpath]$1.html</s4><s5></s5><s6></s6><s7>{{3}}</?div[^>]*>{{t}}</s7>";
    for (int i = 8; i < 11; ++i) rule += "<s" + std::to_string(i) + "></s" + std::to_string(i) + ">";
    w().siteRules().replace(std::make_shared<rules::SiteRules>(text::utf8ToGbk(rule + "</dw>")));
    std::string toc;
    for (int i = 1; i <= 5; ++i)
      toc += "<a href='" + std::to_string(i) + ".html'>第" + std::to_string(i) + "章</a>";
    server.getBody("/b/index.html", text::utf8ToGbk(toc));
    server.getBody("/b/1.html", text::utf8ToGbk("<div>第一章的正文。</div>"));
    server.getBody("/b/2.html", text::utf8ToGbk("<div>您的访问过于频繁，请稍后再试。</div>"));
    server.get("/b/3.html", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server.getBody("/b/4.html", text::utf8ToGbk("<div></div>"));
    server.getBody("/b/5.html", text::utf8ToGbk("<div>第五章的正文。</div>"));
    downloads = gui::installDownload(w(), w().panes());
    open(bookId, QStringLiteral("书"));
  }

  gui::MainWindow& w() { return f.window(); }
  void open(library::Id id, const QString& name) { test::openBook(w(), id, name); }
  QStringList listed() { return test::listedChapters(w()); }
  QString statusField(int i) {
    return w()
        .findChild<QStatusBar*>(QStringLiteral("downsb"))
        ->findChild<QLabel*>(QStringLiteral("downsb%1").arg(i))
        ->text();
  }
};

}  // namespace

class BlankReportTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void statusBarSaysWhyChaptersStayedBlank();
  void chapterListShowsOnlyBlankChaptersUntilUncheckedOrAnotherBook();
};

void BlankReportTest::statusBarSaysWhyChaptersStayedBlank() {
  BlankBook s;
  QVERIFY(s.downloads->startdown(s.w().panes().bookshelf->getbn(s.bookId), download::DownMode::Full));
  QTRY_VERIFY_WITH_TIMEOUT(!s.downloads->running(), 20000);
  // The status line stays with the job's last word until the next job.
  auto* downsb = s.w().findChild<QStatusBar*>(QStringLiteral("downsb"));
  QVERIFY(!downsb->isHidden());
  QCOMPARE(s.statusField(0), QStringLiteral("更新小说 书"));
  QCOMPARE(s.statusField(1), QStringLiteral("更新完成，4章空白：无规则1，下载失败1，规则后为空1，疑似限流1"));
  QCOMPARE(s.w().command(Command::update)->iconText(), QStringLiteral("更新"));
  shot(&s.w(), "statusbar");

  // The next job starts with its own texts; one that stores everything
  // leaves no report behind.
  for (int i : {2, 3, 4})
    s.server.getBody("/b/" + std::to_string(i) + ".html",
                     text::utf8ToGbk("<div>第" + std::to_string(i) + "章终于来了。</div>"));
  s.w().command(Command::redownloadBlank)->trigger();
  QVERIFY(s.downloads->running());
  QVERIFY(!s.statusField(1).startsWith(QStringLiteral("更新完成")));
  QTRY_VERIFY_WITH_TIMEOUT(!s.downloads->running(), 20000);
  // The chapter on the host without a rule is still blank.
  QCOMPARE(s.statusField(1), QStringLiteral("更新完成，1章空白：无规则1"));
}

void BlankReportTest::chapterListShowsOnlyBlankChaptersUntilUncheckedOrAnotherBook() {
  BlankBook s;
  QVERIFY(s.downloads->startdown(s.w().panes().bookshelf->getbn(s.bookId), download::DownMode::Full));
  QTRY_VERIFY_WITH_TIMEOUT(!s.downloads->running(), 20000);
  const QStringList all = s.listed();
  QCOMPARE(all.size(), 6);

  // The entry is in the chapter list's menu, and checkable.
  auto* menu = s.w().findChild<QMenu*>(QStringLiteral("chapterMenu"));
  QAction* blankOnly = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("只看空白章节")) blankOnly = a;
  QVERIFY(blankOnly);
  QVERIFY(blankOnly->isCheckable());
  QVERIFY(blankOnly->isEnabled());
  blankOnly->trigger();
  QVERIFY(blankOnly->isChecked());
  QCOMPARE(s.listed(), (QStringList{QStringLiteral("外站章节"), QStringLiteral("第2章"),
                                    QStringLiteral("第3章"), QStringLiteral("第4章")}));
  shot(&s.w(), "blank-chapters");
  menu->popup(s.w().mapToGlobal(QPoint(400, 300)));
  QTRY_VERIFY(menu->isVisible());
  if (qEnvironmentVariableIsSet("TML_SHOT_DIR")) {
    QTest::qWait(300);  // the screen shows what has been painted
    QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("TML_SHOT_DIR") +
                                                         QStringLiteral("/h3-blank-menu.png"));
  }
  menu->hide();

  blankOnly->trigger();
  QVERIFY(!blankOnly->isChecked());
  QCOMPARE(s.listed(), all);

  // Sorting takes its order from the list, so it shows every chapter first.
  blankOnly->trigger();
  QCOMPARE(s.listed().size(), 4);
  s.w().command(Command::sortByUrl)->trigger();
  QVERIFY(!blankOnly->isChecked());
  QCOMPARE(s.listed().size(), 6);
  QCOMPARE(s.f.db().shownChapters(s.bookId, library::ChapterOrder::Paix)->size(), 6u);

  // Another book opens with its whole list.
  blankOnly->trigger();
  QCOMPARE(s.listed().size(), 4);
  s.open(s.otherBook, QStringLiteral("别的书"));
  QVERIFY(!blankOnly->isChecked());
  QVERIFY(!s.w().panes().chapters->blankOnly());
  QCOMPARE(s.listed(), (QStringList{QStringLiteral("有字的章节"), QStringLiteral("没字的章节")}));
}

TML_GUI_TEST_MAIN(BlankReportTest)

#include "blank_report_test.moc"
