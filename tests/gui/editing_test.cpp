#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>
#include <filesystem>

#include "app/pane_rules.h"
#include "editing/background_job.h"
#include "editing/bookmark_menus.h"
#include "editing/chapter_attributes_dialog.h"
#include "editing/chapter_editor_window.h"
#include "editing/editing_controller.h"
#include "editing/editing_install.h"
#include "editing/find_replace_dialog.h"
#include "editing/template_editor_window.h"
#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_view.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "reader/chapter_reader.h"
#include "reader/reader_install.h"
#include "support/gui_fixture.h"
#include "text/codec.h"
#include "text/readtxt.h"

using namespace tml;

namespace {

// Runs f on the next modal window of type W, once it is shown; f closes it.
template <class W>
void onModal(std::function<void(W*)> f) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  // Gives up after a minute, so that a test that failed before its window
  // opened does not leave f to a later test.
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, f, ticks] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    if ((!w || !w->isVisible()) && ++*ticks < 6000) return;
    timer->stop();
    timer->deleteLater();
    if (w && w->isVisible()) f(w);
  });
  timer->start();
}

// Saves a screenshot for a person to look at when TML_SHOT_DIR is set.
void shot(QWidget* w, const char* name) {
  if (!qEnvironmentVariableIsSet("TML_SHOT_DIR")) return;
  // Browser views paint some time after their page loaded.
  QTest::qWait(1500);
  w->grab().save(qEnvironmentVariable("TML_SHOT_DIR") + QStringLiteral("/h7-") + QString::fromLatin1(name) +
                 QStringLiteral(".png"));
}

// The whole screen, for menus that are windows of their own.
void screenShot(const char* name) {
  if (!qEnvironmentVariableIsSet("TML_SHOT_DIR")) return;
  QTest::qWait(1500);
  QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("TML_SHOT_DIR") +
                                                       QStringLiteral("/h7-") + QString::fromLatin1(name) +
                                                       QStringLiteral(".png"));
}

QAction* menuEntry(QMenu* menu, const QString& name) {
  for (QAction* a : menu->actions()) {
    if (a->objectName() == name) return a;
    if (QMenu* sub = a->menu<QMenu*>())
      if (QAction* found = menuEntry(sub, name)) return found;
  }
  return nullptr;
}

std::string gbk(const char* utf8) { return text::utf8ToGbk(utf8); }

// A book of five chapters with texts, opened in "当前阅读", with the reader
// and the editing feature installed.
struct EditingSetup {
  test::GuiFixture f;
  test::ModalResponder responder;
  library::Id bookId = 0;
  std::vector<library::Id> ids;
  gui::ReaderFeatures reader;
  gui::EditingController* editing = nullptr;

  EditingSetup() {
    std::filesystem::copy_file(std::filesystem::path(TML_SOURCE_DIR) / "data/skeleton/book/bank.html",
                               f.folder() / "book/bank.html");
    bookId = f.book(f.category("玄幻"), "星海行");
    const fs::AppPaths paths{f.folder().path()};
    for (int i = 1; i <= 5; ++i) {
      ids.push_back(f.chapter(bookId, "第" + std::to_string(i) + "章", i <= 3 ? "第一卷" : "第二卷",
                              "http://a.test/" + std::to_string(i) + ".html"));
      const std::string body =
          "　　第" + std::to_string(i) + "段，山风吹过，灯火摇晃。\r\n　　后来的路还很长。\r\n";
      if (library::writeChapterText(paths, bookId, ids.back(), body)) qFatal("cannot write a chapter");
    }
    // Dialogs other than message windows are driven by the tests.
    responder.onDialog = [](QWidget*) {};
    f.start();
    reader = gui::installReader(w(), w().panes());
    editing = gui::installEditing(w(), *w().panes().chapters, *w().panes().bookshelf, reader.reader);
    reader.reader->viewbook(bookId);
  }
  gui::MainWindow& w() { return f.window(); }
  gui::ChapterView* list() { return w().panes().chapters->mululv(); }
  gui::ChapterModel* model() { return w().panes().chapters->muluModel(); }
  std::string file(library::Id id) {
    return f.folder().read("book/" + std::to_string(bookId) + "/" + std::to_string(id) + ".txt");
  }
  QStringList listNames() {
    QStringList names;
    for (int i = 0; i < model()->size(); ++i)
      names << QString::fromStdString(model()->row(i).chapter.zhangjieName);
    return names;
  }
  void trigger(gui::Command c) { w().command(c)->trigger(); }
  QString lastMessage() const { return responder.messages.isEmpty() ? QString() : responder.messages.last(); }
};

}  // namespace

class EditingTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void templateEditorPreviewsSavesAndLeavesBankAloneOnClose();
  void bookmarksKeepOneRecordJumpAndDelete();
  void filtersHideAndCancel();
  void chapterEditorFindsReplacesAndSavesTheCount();
  void attributesModifyInsertAndRefuseAnEmptyName();
  void importAddsTheFileAsTheLastChapter();
  void ebookExportWritesTxtAndEpubAndAsksBeforeOverwriting();
  void conversionRewritesTheSelectedChapters();
};

void EditingTest::templateEditorPreviewsSavesAndLeavesBankAloneOnClose() {
  EditingSetup s;
  const std::string bank =
      gbk("<html><head><style>\r\nbody{background:#F7F3E8;font-family:宋体;font-size:14px;color:#F7F3E8;"
          "line-height:150%;font-weight:normal;}\r\n.bookname{font-family:黑体;font-size:20pt;color:#112233;"
          "line-height:130%;font-weight:bold;}\r\nhr{height:1pt;color:#FF9900;}\r\n</style></head>"
          "<body><div class=\"bookname\">[[title]]</div><hr><div>[[content]]</div></body></html>\r\n");
  s.f.folder().write("book/bank.html", bank);
  QVERIFY(s.w().command(gui::Command::readTemplate)->isEnabled());

  // Defaults, previewed, then the window closed without saving.
  bool checked = false;
  onModal<gui::TemplateEditorWindow>([&](gui::TemplateEditorWindow* t) {
    const reader::TemplateValues read = t->values();
    QCOMPARE(read.bodySize, std::string("14"));  // read from px
    QCOMPARE(read.headFont, std::string("黑体"));
    QVERIFY(read.headBold && !read.bodyBold);
    QSignalSpy shown(t, &gui::TemplateEditorWindow::previewShown);
    for (QPushButton* b : t->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("恢复默认")) b->click();
    const std::string temp = s.f.folder().read("book/temp.html");
    QVERIFY(temp.find("font-size:12pt") != std::string::npos);
    QVERIFY(temp.find(gbk("font-family:宋体;font-size:19pt")) != std::string::npos);
    // The preview shows temp.html with the sample text in place of the
    // markers (the first load, of bank.html, may end after the click).
    auto page = std::make_shared<QString>();
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                               t->previewView()->page()->toPlainText([page](const QString& p) { *page = p; });
                               return !shown.isEmpty() && t->previewView()->url().fileName() == "temp.html" &&
                                      page->contains(QStringLiteral("标题：误佳期"));
                             }()),
                             20000);
    shot(t, "template-editor");
    t->close();
    checked = true;
  });
  s.trigger(gui::Command::readTemplate);
  QVERIFY(checked);
  QCOMPARE(s.f.folder().read("book/bank.html"), bank);

  // A new body colour, saved: the background of the same value follows it.
  checked = false;
  onModal<gui::TemplateEditorWindow>([&](gui::TemplateEditorWindow* t) {
    QCOMPARE(t->values().bodySize, std::string("14"));
    t->findChild<gui::ColourButton*>(QStringLiteral("bodycolor"))->setColourText(QStringLiteral("#000000"));
    t->findChild<QCheckBox*>(QStringLiteral("bodyblod"))->setChecked(true);
    t->confirmSave();
    checked = true;
  });
  s.trigger(gui::Command::readTemplate);
  QVERIFY(checked);
  const std::string saved = s.f.folder().read("book/bank.html");
  QVERIFY2(saved.find("body{background:#000000;font-family:") != std::string::npos, saved.c_str());
  QVERIFY(saved.find("color:#000000;line-height:150%;font-weight:bold;}") != std::string::npos);
  // The untouched size keeps its value and is written in pt.
  QVERIFY(saved.find("font-size:14pt") != std::string::npos);
}

void EditingTest::bookmarksKeepOneRecordJumpAndDelete() {
  EditingSetup s;
  gui::BookmarkMenus* menus = s.editing->bookmarkMenus();
  QMenu* menu = menus->bookmarkMenu();
  QCOMPARE(s.w().command(gui::Command::bookmarks)->menu<QMenu*>(), menu);
  const QString second = QString::number(s.ids[1]);
  s.list()->selectOnly(1);
  QAction* add = menuEntry(menu, QStringLiteral("addBookmark"));
  add->trigger();
  add->trigger();
  QCOMPARE(menu->actions().size(), 3);
  const std::string file = "book/" + std::to_string(s.bookId) + "/bookmark.txt";
  QCOMPARE(s.f.folder().read(file), "<bm>" + second.toStdString() + "</bm>\r\n");
  // A bookmark of chapter 4 written by hand in capitals shows too, after the first.
  s.f.folder().write(
      file, "<bm>" + second.toStdString() + "</bm>\r\n<BM>" + std::to_string(s.ids[3]) + "</BM>\r\n");
  // Opening the book shows them: another book first, then this one again.
  const library::Id other = s.f.book(s.f.category("都市"), "另一本");
  s.w().panes().bookshelf->drawbookpanel();
  s.reader.reader->viewbook(other);
  QCOMPARE(menu->actions().size(), 2);
  s.reader.reader->viewbook(s.bookId);
  QCOMPARE(menu->actions().size(), 4);
  QCOMPARE(menu->actions()[3]->text(), QStringLiteral("第4章"));

  // The toolbar button drops the menu down (on a window wide enough for the
  // whole toolbar).
  s.w().resize(1260, 800);
  QTest::qWait(200);
  QToolButton* button = nullptr;
  for (QToolButton* b : s.w().toolbarButtons())
    if (b->defaultAction() == s.w().command(gui::Command::bookmarks)) button = b;
  QVERIFY(button && button->isVisible());
  QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
  bool dropped = false;
  QTimer::singleShot(100, [&] {
    dropped = menu->isVisible();
    screenShot("bookmark-menu");
    menu->close();
  });
  button->showMenu();
  QVERIFY(dropped);

  s.list()->selectOnly(4);
  QSignalSpy shown(s.reader.reader, &gui::ChapterReader::chapterShown);
  menuEntry(menu, QStringLiteral("vm") + second)->trigger();
  QCOMPARE(s.list()->selectedRowList(), QList<int>{1});
  // Chapters shown before (the opened book's first, the fifth) may still come in.
  QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().at(1).toLongLong() == s.ids[1], 20000);

  menuEntry(menu, QStringLiteral("dm") + second)->trigger();
  QVERIFY(!menuEntry(menu, QStringLiteral("bm") + second));
  QCOMPARE(s.f.folder().read(file), "<BM>" + std::to_string(s.ids[3]) + "</BM>\r\n");

  // Without a selected chapter the notice says so.
  s.list()->clearSelection();
  add->trigger();
  QCOMPARE(s.lastMessage(), QStringLiteral("当前没有选中任何章节!"));
}

void EditingTest::filtersHideAndCancel() {
  EditingSetup s;
  QMenu* menu = s.editing->bookmarkMenus()->filterMenu();
  QSignalSpy changed(&s.w().events(), &gui::ShellEvents::chaptersChanged);
  // Declined, then confirmed.
  s.responder.answers = {false, true};
  s.list()->selectOnly(2);
  menuEntry(menu, QStringLiteral("addFilter"))->trigger();
  QCOMPARE(s.model()->size(), 5);
  menuEntry(menu, QStringLiteral("addFilter"))->trigger();
  QCOMPARE(s.lastMessage(), QStringLiteral("确实要将当前章节设为过滤章节？设置后将不在章节列表中显示！"));
  QCOMPARE(s.listNames(), (QStringList{"第1章", "第2章", "第4章", "第5章"}));
  QCOMPARE(changed.size(), 1);
  s.list()->selectOnly(0);
  menuEntry(menu, QStringLiteral("addFilter"))->trigger();
  QCOMPARE(s.f.db().shownChapters(s.bookId, library::ChapterOrder::Paix)->size(), 3u);

  // Rebuilt from the library: ordered by paix.
  s.editing->bookmarkMenus()->drawguolv();
  QCOMPARE(menu->actions().size(), 4);
  QCOMPARE(menu->actions()[2]->text(), QStringLiteral("第1章"));
  QCOMPARE(menu->actions()[3]->text(), QStringLiteral("第3章"));
  shot(menu, "filter-menu");

  const QString third = QString::number(s.ids[2]);
  menuEntry(menu, QStringLiteral("dg") + third)->trigger();
  QVERIFY(!menuEntry(menu, QStringLiteral("bg") + third));
  QVERIFY(!*s.f.db().chapter(s.bookId, s.ids[2]));
  // Its text stays on disk for the next download.
  QVERIFY(!s.file(s.ids[2]).empty());
}

void EditingTest::chapterEditorFindsReplacesAndSavesTheCount() {
  EditingSetup s;
  s.list()->selectOnly(0);
  QSignalSpy shown(s.reader.reader, &gui::ChapterReader::chapterShown);
  QVERIFY(shown.wait(20000));
  shown.clear();
  bool checked = false;
  onModal<gui::ChapterEditorWindow>([&](gui::ChapterEditorWindow* e) {
    QPlainTextEdit* area = e->textArea();
    QVERIFY(area->toPlainText().startsWith(QStringLiteral("　　第1段，山风吹过")));
    gui::FindReplaceDialog* find = e->findDialog();
    for (QAction* a : e->toolBar()->actions())
      if (a->objectName() == QStringLiteral("findReplace")) a->trigger();
    QVERIFY(find->isVisible());
    find->findEdit()->setText(QStringLiteral("灯火"));
    find->findChild<QPushButton*>(QStringLiteral("findNextButton"))->click();
    QCOMPARE(area->textCursor().selectedText(), QStringLiteral("灯火"));
    shot(e, "chapter-editor");
    shot(find, "find-replace");
    // After the last occurrence: the message with the text in quotes.
    find->findChild<QPushButton*>(QStringLiteral("findNextButton"))->click();
    QCOMPARE(s.lastMessage(), QStringLiteral("找不到 '灯火'"));
    // Replace all does not search its own replacement again.
    find->findEdit()->setText(QStringLiteral("路"));
    find->replaceEdit()->setText(QStringLiteral("路路"));
    find->findChild<QPushButton*>(QStringLiteral("replaceAllButton"))->click();
    QVERIFY(area->toPlainText().contains(QStringLiteral("后来的路路还很长")));
    // One step back and one forward again.
    e->undoStep();
    QVERIFY(area->toPlainText().contains(QStringLiteral("后来的路还很长")));
    e->undoStep();
    QVERIFY(area->toPlainText().contains(QStringLiteral("后来的路路还很长")));
    area->moveCursor(QTextCursor::End);
    area->insertPlainText(QStringLiteral("新加的一行ABC"));
    e->save();
    QCOMPARE(s.lastMessage(), QStringLiteral("保存成功!"));
    e->close();
    checked = true;
  });
  s.trigger(gui::Command::editChapter);
  QVERIFY(checked);
  QCOMPARE(s.file(s.ids[0]),
           gbk("　　第1段，山风吹过，灯火摇晃。\r\n　　后来的路路还很长。\r\n新加的一行ABC\r\n"));
  const auto count = text::zishutj(s.file(s.ids[0]));
  QCOMPARE((*s.f.db().chapter(s.bookId, s.ids[0]))->zishutongji, count);
  QCOMPARE(s.model()->row(0).chapter.zishutongji, count);
  // Closing the editor shows the chapter again.
  QVERIFY(shown.wait(20000));

  // Bytes that are no GBK character (a half character before a line end, a
  // byte no character starts with) come back unchanged from an unedited save.
  const std::string stray = gbk("　　半个字") + "\x81\r\n\xFF" + gbk("尾") + "\r\n";
  s.f.folder().write("book/" + std::to_string(s.bookId) + "/" + std::to_string(s.ids[1]) + ".txt", stray);
  s.list()->selectOnly(1);
  QVERIFY(shown.wait(20000));
  checked = false;
  onModal<gui::ChapterEditorWindow>([&](gui::ChapterEditorWindow* e) {
    e->save();
    e->close();
    checked = true;
  });
  s.trigger(gui::Command::editChapter);
  QVERIFY(checked);
  QCOMPARE(s.file(s.ids[1]), stray);
}

void EditingTest::attributesModifyInsertAndRefuseAnEmptyName() {
  EditingSetup s;
  // Insert before the third of five chapters; an empty name is refused first.
  s.list()->selectOnly(2);
  bool checked = false;
  onModal<gui::ChapterAttributesDialog>([&](gui::ChapterAttributesDialog* d) {
    QCOMPARE(d->saveButton()->text(), QStringLiteral("插入"));
    d->saveButton()->click();
    QCOMPARE(s.lastMessage(), QStringLiteral("章节名称不可为空!"));
    QVERIFY(d->isVisible());
    d->nameEdit()->setText(QStringLiteral("插入的一章"));
    d->volumeEdit()->setText(QStringLiteral("第一卷"));
    shot(d, "chapter-attributes");
    d->saveButton()->click();
    checked = true;
  });
  s.trigger(gui::Command::insertChapter);
  QVERIFY(checked);
  const QStringList expected{"第1章", "第2章", "插入的一章", "第3章", "第4章", "第5章"};
  QCOMPARE(s.listNames(), expected);
  QStringList stored;
  for (const auto& c : *s.f.db().shownChapters(s.bookId, library::ChapterOrder::Paix))
    stored << QString::fromStdString(c.zhangjieName);
  QCOMPARE(stored, expected);

  // Modify the fourth row: the list row follows.
  s.list()->selectOnly(3);
  checked = false;
  onModal<gui::ChapterAttributesDialog>([&](gui::ChapterAttributesDialog* d) {
    QCOMPARE(d->saveButton()->text(), QStringLiteral("修改"));
    QCOMPARE(d->nameEdit()->text(), QStringLiteral("第3章"));
    QCOMPARE(d->urlEdit()->text(), QStringLiteral("http://a.test/3.html"));
    QUrl opened;
    {
      test::BrowserOpenerScope browser([&](const QUrl& u) { opened = u; });
      d->visitButton()->click();
    }
    QCOMPARE(opened, QUrl(QStringLiteral("http://a.test/3.html")));
    d->nameEdit()->setText(QStringLiteral("第三章 改名"));
    d->saveButton()->click();
    checked = true;
  });
  s.trigger(gui::Command::chapterAttributes);
  QVERIFY(checked);
  QCOMPARE(s.listNames()[3], QStringLiteral("第三章 改名"));
  QCOMPARE((*s.f.db().chapter(s.bookId, s.ids[2]))->zhangjieName, std::string("第三章 改名"));

  // A new chapter goes to the end.
  checked = false;
  onModal<gui::ChapterAttributesDialog>([&](gui::ChapterAttributesDialog* d) {
    QCOMPARE(d->saveButton()->text(), QStringLiteral("新增"));
    QVERIFY(d->nameEdit()->text().isEmpty());
    d->nameEdit()->setText(QStringLiteral("番外"));
    d->saveButton()->click();
    checked = true;
  });
  s.trigger(gui::Command::newChapter);
  QVERIFY(checked);
  QCOMPARE(s.listNames().last(), QStringLiteral("番外"));
}

void EditingTest::importAddsTheFileAsTheLastChapter() {
  EditingSetup s;
  s.f.folder().write("in/第六章.修订.txt", gbk("第一行\n第二行\n"));
  bool checked = false;
  onModal<QFileDialog>([&](QFileDialog* d) {
    QCOMPARE(d->nameFilters(), QStringList{QStringLiteral("TXT文件(*.txt)")});
    d->selectFile(QString::fromStdString((s.f.folder().path() / "in/第六章.修订.txt").string()));
    static_cast<QDialog*>(d)->accept();
    checked = true;
  });
  QSignalSpy changed(&s.w().events(), &gui::ShellEvents::chaptersChanged);
  s.trigger(gui::Command::importFile);
  QVERIFY(checked);
  QVERIFY(changed.wait(20000));
  QCOMPARE(s.listNames().last(), QStringLiteral("第六章"));
  const library::Chapter added = s.model()->row(s.model()->size() - 1).chapter;
  QCOMPARE(added.paix, 6);
  QCOMPARE(added.zishutongji, 6);
  QCOMPARE(s.file(added.zhangjieId), gbk("第一行\r\n第二行\r\n"));
}

void EditingTest::ebookExportWritesTxtAndEpubAndAsksBeforeOverwriting() {
  EditingSetup s;
  s.f.folder().write("out/.keep", "");
  const QString out = QString::fromStdString((s.f.folder().path() / "out").string());
  auto exportVia = [&](gui::Command c, const QString& filter, const QString& name) {
    bool checked = false;
    onModal<QFileDialog>([&](QFileDialog* d) {
      QCOMPARE(d->windowTitle(), QStringLiteral("制作电子书"));
      QVERIFY(d->selectedFiles().value(0).endsWith(QStringLiteral("星海行.txt")));
      if (name.isEmpty()) shot(d, "ebook-dialog");
      d->selectNameFilter(filter);
      d->selectFile(out + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("星海行") : name));
      static_cast<QDialog*>(d)->accept();
      checked = true;
    });
    s.trigger(c);
    QVERIFY(checked);
    if (QProgressDialog* p = s.editing->job()->progressWindow(); p && s.editing->job()->running())
      shot(p, "export-progress");
    s.editing->job()->waitForEnd();
  };
  // From "当前阅读" the toolbar exports the open book; no extension gets .txt.
  exportVia(gui::Command::makeEbookBar, QStringLiteral("TXT文件(*.txt)"), QString());
  const std::string txt = s.f.folder().read("out/星海行.txt");
  QVERIFY(txt.starts_with(gbk("第一卷 第1章\r\n\r\n　　第1段，山风吹过，灯火摇晃。\r\n")));
  QVERIFY(txt.ends_with(gbk("后来的路还很长。\r\n\r\n\r\n")));

  // EPUB through the dialog's second filter.
  exportVia(gui::Command::makeEbookBar, QStringLiteral("EPUB电子书(*.epub)"), QStringLiteral("星海行"));
  QVERIFY(s.f.folder().read("out/星海行.epub").starts_with("PK"));

  // An existing file and the answer no: untouched; yes: replaced.
  s.f.folder().write("out/星海行.txt", "old");
  s.responder.answers = {false};
  exportVia(gui::Command::makeEbookBar, QStringLiteral("TXT文件(*.txt)"), QStringLiteral("星海行.txt"));
  QVERIFY(!s.responder.messages.isEmpty());
  QCOMPARE(s.lastMessage(), QStringLiteral("文件已存在，是否覆盖？"));
  QCOMPARE(s.f.folder().read("out/星海行.txt"), std::string("old"));
  s.responder.answers = {true};
  exportVia(gui::Command::makeEbookBar, QStringLiteral("TXT文件(*.txt)"), QStringLiteral("星海行.txt"));
  QCOMPARE(s.f.folder().read("out/星海行.txt"), txt);

  // In the latest-updates pane the toolbar button does nothing; the shelf
  // menu without a selected book gives the notice.
  s.w().topbpClick(app::ShelfPane);
  s.w().panes().bookshelf->view()->clearSelection();
  s.trigger(gui::Command::makeEbook);
  QCOMPARE(s.lastMessage(), QStringLiteral("当前没有选中小说!"));
}

void EditingTest::conversionRewritesTheSelectedChapters() {
  EditingSetup s;
  const fs::AppPaths paths{s.f.folder().path()};
  if (library::writeChapterText(paths, s.bookId, s.ids[3], "&#20320;&#22909;，后来\r\n")) QFAIL("write");
  s.list()->selectRows({true, false, false, true, false});
  QSignalSpy ended(s.editing->job(), &gui::BackgroundJob::ended);
  s.trigger(gui::Command::toTraditional);
  QVERIFY(ended.wait(20000));
  QCOMPARE(s.file(s.ids[0]), gbk("　　第1段，山風吹過，燈火搖晃。\r\n　　後來的路還很長。\r\n"));
  QCOMPARE(s.file(s.ids[1]), gbk("　　第2段，山风吹过，灯火摇晃。\r\n　　后来的路还很长。\r\n"));
  QCOMPARE(s.file(s.ids[3]), gbk("&#20320;&#22909;，後來\r\n"));
  s.trigger(gui::Command::unicodeToHan);
  QVERIFY(ended.wait(20000));
  QCOMPARE(s.file(s.ids[3]), gbk("你好，後來\r\n"));
  s.trigger(gui::Command::toSimplified);
  QVERIFY(ended.wait(20000));
  QCOMPARE(s.file(s.ids[0]), gbk("　　第1段，山风吹过，灯火摇晃。\r\n　　后来的路还很长。\r\n"));
}

TML_GUI_TEST_MAIN(EditingTest)
#include "editing_test.moc"
