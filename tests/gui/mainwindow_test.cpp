#include <xcb/xcb.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/autostart.h"
#include "app/browser.h"
#include "app/close_dialog.h"
#include "app/global_hotkeys.h"
#include "app/message_windows.h"
#include "app/off_ui_thread.h"
#include "app/qt_translations.h"
#include "app/tray_controller.h"
#include "app/web_page.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_view.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_view.h"
#include "settings/settings_table.h"
#include "support/gui_fixture.h"

using namespace tml;

class MainWindowTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void toolbarFollowsTagsInEveryPane();
  void clickingTheFrontTabDoesNothing();
  void laterCommandsAreDisabled();
  void missingLibraryGivesOneNotice();
  void messageWindowSizes_data();
  void messageWindowSizes();
  void questionAnswers();
  void closeDialogStoresChoicesAtOnce();
  void closeWithoutQuestionEndsProgram();
  void closeHidesToTray();
  void closeWithoutTrayMinimises();
  void bossKeyHidesEverythingAndRestores();
  void trayIconAndMenu();
  void hotKeysGrabOnX11();
  void autostartEntryFollowsSetting();
  void aboutAddressOpensOnlyWebAddresses();
  void pageCommandLinksAreCaught();
  void endingTheProgramCancelsARequestUnderWay();
  // Last: the translation stays installed for the rest of the process.
  void qtsOwnCaptionsAreChinese();
};

void MainWindowTest::toolbarFollowsTagsInEveryPane() {
  test::GuiFixture f;
  auto& w = f.start();
  QVERIFY(!w.tabButton(4)->isVisible());
  QVERIFY(w.findChild<QStatusBar*>(QStringLiteral("downsb"))->isHidden());
  QVERIFY(w.findChild<QSlider*>(QStringLiteral("voicevolume"))->isHidden());
  struct Pane {
    int pane;
    QWidget* list;
    QStringList visible;
  } panes[] = {
      {1,
       w.panes().bookshelf->view(),
       {"用户登录", "网络书架", "上传书架", "下载书架", "更新全部", "制电子书", "新增小说", "小说属性",
        "删除小说", "配置"}},
      {2, w.findChild<QTreeView*>(QStringLiteral("toptree")), {"用户登录", "刷新", "配置"}},
      {3,
       w.panes().chapters->newdlv(),
       {"用户登录", "刷新", "阅读本书", "未读章节", "上一章", "下一章", "朗读", "配置"}},
      {4,
       w.panes().chapters->mululv(),
       {"用户登录", "刷新", "制电子书", "小说属性", "上传", "更新", "未读章节", "上一章", "下一章", "朗读",
        "书签", "过滤", "配置"}},
  };
  QCOMPARE(w.activepane(), 1);
  for (const auto& p : panes) {
    w.topbpClick(p.pane);
    QCOMPARE(w.activepane(), p.pane);
    auto shown = [&] {
      QStringList out;
      for (QToolButton* b : w.toolbarButtons())
        if (b->isVisible()) out << b->text();
      return out;
    };
    QTRY_COMPARE(shown(), p.visible);
    for (QToolButton* b : w.toolbarButtons()) {
      if (b->isVisible()) {
        QVERIFY2(b->isEnabled() == b->defaultAction()->isEnabled(), qPrintable(b->text()));
      }
    }
    QCOMPARE(static_cast<QStackedWidget*>(p.list->parentWidget())->currentWidget(), p.list);
  }
}

void MainWindowTest::clickingTheFrontTabDoesNothing() {
  test::GuiFixture f;
  auto& w = f.start();
  QCOMPARE(w.panes().web->page()->requestedUrl().toString(),
           QStringLiteral("http://127.0.0.1:1/tomeloft/tmlf_bookweb.php"));
  QSignalSpy loads(w.panes().web, &QWebEngineView::loadStarted);
  QSignalSpy panes(&w.events(), &gui::ShellEvents::activePaneChanged);
  QTest::mouseClick(w.tabButton(1), Qt::LeftButton);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QCOMPARE(loads.count(), 0);
  QCOMPARE(panes.count(), 0);
  QTest::mouseClick(w.tabButton(3), Qt::LeftButton);
  QCOMPARE(w.activepane(), 3);
  QTest::mouseClick(w.tabButton(2), Qt::LeftButton);
  QCOMPARE(w.activepane(), 2);
  QVERIFY(loads.wait(2000));
  // Loads start in order: had the click on the front tab started one, it
  // would be here too.
  QCOMPARE(loads.count(), 1);
}

void MainWindowTest::laterCommandsAreDisabled() {
  test::GuiFixture f;
  auto& w = f.start(false);
  for (const char* id :
       {"update", "updateAll", "updateAllBar", "stopUpdate", "downloadUpdates", "redownloadSelected",
        "redownloadBlank", "redownloadNames", "syncOrder", "readNovel", "readBook", "nextChapter",
        "prevChapter", "firstUnread", "jumpNext", "login", "options", "speechPlayPause"}) {
    QAction* a = w.command(QString::fromLatin1(id));
    QVERIFY2(a, id);
    QVERIFY2(!a->isEnabled(), id);
  }
  for (const char* id : {"deleteBook", "newCategory", "markRead", "sortByName", "deleteChapters", "about",
                         "quit", "refresh", "moveLock"}) {
    QVERIFY2(w.command(QString::fromLatin1(id))->isEnabled(), id);
  }
  QVERIFY(w.command(QStringLiteral("moveLock"))->isChecked());
  QVERIFY(!w.command(QStringLiteral("no-such-command")));
}

void MainWindowTest::missingLibraryGivesOneNotice() {
  test::GuiFixture f(false);
  test::ModalResponder responder;
  auto& w = f.start();
  QCOMPARE(responder.messages, QStringList{QStringLiteral("连接数据库失败!")});
  QVERIFY(!w.db());
  QCOMPARE(w.panes().bookshelf->view()->model()->rowCount(), 1);
  QCOMPARE(w.panes().bookshelf->view()->model()->rowCount(w.panes().bookshelf->view()->model()->index(0, 0)),
           0);
  QCOMPARE(w.startupSequence().names(),
           (std::vector<std::string>{"connectioncreat", "drawbookpanel", "removeLeftoverBookFolders",
                                     "loadSiteRules"}));
  w.runDeferredSteps();  // runs once only
  QCOMPARE(responder.messages.size(), 1);
}

void MainWindowTest::messageWindowSizes_data() {
  QTest::addColumn<bool>("question");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("ok");
  QTest::addColumn<int>("cancel");
  QTest::newRow("20 characters") << false << QStringLiteral("一二三四五六七八九十一二三四五六七八九十") << 335
                                 << 130 << -1;
  QTest::newRow("4 characters") << false << QStringLiteral("四个汉字") << 180 << 52 << -1;
  QTest::newRow("question 10") << true << QStringLiteral("一二三四五六七八九十") << 260 << 48 << 136;
  QTest::newRow("question long") << true
                                 << QStringLiteral("确实要删除当前分类？删除的同时将删除分类下所有小说！")
                                 << 418 << 127 << 215;
}

void MainWindowTest::messageWindowSizes() {
  QFETCH(bool, question);
  QFETCH(QString, text);
  QFETCH(int, width);
  QFETCH(int, ok);
  QFETCH(int, cancel);
  gui::MessageWindow m(question ? gui::MessageWindow::Question : gui::MessageWindow::Notice, nullptr);
  m.prepare(text);
  QCOMPARE(m.width(), width);
  QCOMPARE(m.okButton()->x(), ok);
  QCOMPARE(m.okButton()->width(), 75);
  QCOMPARE(m.textLabel()->x(), 48);
  QCOMPARE(m.textLabel()->text(), text);
  if (question) QCOMPARE(m.cancelButton()->x(), cancel);
}

void MainWindowTest::questionAnswers() {
  test::GuiFixture f;
  auto& w = f.start();
  {
    test::ModalResponder responder;
    responder.answers = {true, false};
    QVERIFY(w.qrxx(QStringLiteral("问题一")));
    QVERIFY(!w.qrxx(QStringLiteral("问题二")));
    QCOMPARE(responder.messages, (QStringList{QStringLiteral("问题一"), QStringLiteral("问题二")}));
  }
  // Closing the window by its frame answers no.
  QTimer::singleShot(50, w.questionWindow(), [&] { w.questionWindow()->close(); });
  QVERIFY(!w.qrxx(QStringLiteral("问题三")));

  // A question that comes while one is open (a request ending meanwhile)
  // gets a window of its own; the open one keeps its text and its answer.
  bool asked = false, inner = true;
  QString outerText;
  QStringList innerShown;
  test::ModalResponder outer;
  outer.answers = {true};
  outer.beforeAnswer = [&](gui::MessageWindow* m) {
    asked = true;
    // The outer responder's timer does not fire again while this runs.
    test::ModalResponder responder;
    responder.answers = {false};
    inner = w.qrxx(QStringLiteral("上传完成，查看网络书架？"));
    innerShown = responder.messages;
    outerText = m->textLabel()->text();
  };
  QVERIFY(w.qrxx(QStringLiteral("确认要删除当前小说？")));
  QVERIFY(asked);
  QVERIFY(!inner);
  QCOMPARE(innerShown, QStringList{QStringLiteral("上传完成，查看网络书架？")});
  QCOMPARE(outerText, QStringLiteral("确认要删除当前小说？"));
}

void MainWindowTest::closeDialogStoresChoicesAtOnce() {
  test::GuiFixture f;
  f.folder().write("config/set.ini", "[mainset]\nfullscreen=0\nclosehide=0\nclosenoqr=0\n");
  auto& w = f.start(false);
  gui::CloseDialog* d = w.closeDialog();
  QVERIFY(d->quitChoice()->isChecked());
  QVERIFY(!d->noAskBox()->isChecked());
  d->hideChoice()->click();
  d->noAskBox()->click();
  settings::SettingsTable reread(f.folder().path() / "config/set.ini", {});
  reread.getset();
  QCOMPARE(reread.text(settings::closehide), std::string("1"));
  QCOMPARE(reread.text(settings::closenoqr), std::string("1"));
  w.settings().setText(settings::closehide, "0");
  d->closeset(true);
  QVERIFY(d->quitChoice()->isChecked());
  QVERIFY(d->noAskBox()->isChecked());
}

void MainWindowTest::closeWithoutQuestionEndsProgram() {
  test::GuiFixture f;
  f.folder().write("config/set.ini", "[mainset]\nfullscreen=0\nclosehide=0\nclosenoqr=1\n");
  auto& w = f.start();
  test::ModalResponder responder;
  int modalSeen = 0;
  responder.onDialog = [&](QWidget* d) {
    ++modalSeen;
    d->close();
  };
  int ended = 0;
  w.quitProgram = [&] { ++ended; };
  w.command(QStringLiteral("closeb"))->trigger();
  QCOMPARE(ended, 1);
  QCOMPARE(modalSeen, 0);
  QVERIFY(responder.messages.isEmpty());
}

void MainWindowTest::closeHidesToTray() {
  test::GuiFixture f;
  f.folder().write("config/set.ini", "[mainset]\nfullscreen=0\nclosehide=1\nclosenoqr=0\n");
  auto& w = f.start();
  w.trayAvailable = [] { return true; };
  test::ModalResponder responder;
  int ended = 0;
  w.quitProgram = [&] { ++ended; };
  responder.onDialog = [&](QWidget* d) {
    auto* c = qobject_cast<gui::CloseDialog*>(d);
    QVERIFY(c);
    QCOMPARE(c->hideChoice()->text(), QStringLiteral("最下化到系统托盘(同时隐藏字幕)"));
    c->okButton()->click();
  };
  w.command(QStringLiteral("closeb"))->trigger();
  QCOMPARE(ended, 0);
  QVERIFY(!w.isVisible());
  w.showforms();
  // "取消" leaves everything as it is.
  responder.onDialog = [&](QWidget* d) { qobject_cast<gui::CloseDialog*>(d)->cancelButton()->click(); };
  w.command(QStringLiteral("closeb"))->trigger();
  QVERIFY(w.isVisible());
  QCOMPARE(ended, 0);
}

void MainWindowTest::closeWithoutTrayMinimises() {
  // The default choice on a desktop without a tray (the test's X server has
  // none): the window must stay reachable.
  test::GuiFixture f;
  f.folder().write("config/set.ini", "[mainset]\nfullscreen=0\nclosehide=1\nclosenoqr=0\n");
  auto& w = f.start();
  QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
  QVERIFY(!w.trayAvailable());
  test::ModalResponder responder;
  int ended = 0;
  w.quitProgram = [&] { ++ended; };
  QString offered;
  responder.onDialog = [&](QWidget* d) {
    auto* c = qobject_cast<gui::CloseDialog*>(d);
    QVERIFY(c);
    offered = c->hideChoice()->text();
    QVERIFY(c->hideChoice()->isChecked());
    if (qEnvironmentVariableIsSet("TML_SCREENSHOT_CLOSE"))
      QVERIFY(c->grab().save(qEnvironmentVariable("TML_SCREENSHOT_CLOSE")));
    c->okButton()->click();
  };
  w.command(QStringLiteral("closeb"))->trigger();
  QCOMPARE(offered, QStringLiteral("最小化窗口"));
  QCOMPARE(ended, 0);
  QVERIFY(w.isVisible());
  QVERIFY(w.isMinimized());
  // Choosing it again stores the same option, so the tray choice comes back
  // when there is a tray.
  settings::SettingsTable reread(f.folder().path() / "config/set.ini", {});
  reread.getset();
  QCOMPARE(reread.text(settings::closehide), std::string("1"));

  // "不再提示" closes without the dialog the same way; "退出程序" still quits.
  w.showNormal();
  w.settings().setText(settings::closenoqr, "1");
  responder.onDialog = [&](QWidget* d) { d->close(); };
  w.command(QStringLiteral("closeb"))->trigger();
  QVERIFY(w.isVisible());
  QVERIFY(w.isMinimized());
  w.settings().setText(settings::closehide, "0");
  w.command(QStringLiteral("closeb"))->trigger();
  QCOMPARE(ended, 1);
}

void MainWindowTest::bossKeyHidesEverythingAndRestores() {
  test::GuiFixture f;
  auto& w = f.start();
  QWidget caption;
  caption.show();
  w.setCaptionWindow(&caption);
  QDialog addBook(&w), login(&w);
  w.registerDialog(gui::DialogSlot::AddBook, &addBook);
  w.registerDialog(gui::DialogSlot::Login, &login);
  addBook.show();
  login.show();
  w.tray()->add();
  w.hotKeyActivated(3);
  QVERIFY(w.bosshidden());
  QVERIFY(!w.isVisible());
  QVERIFY(!caption.isVisible());
  QVERIFY(!addBook.isVisible());
  QVERIFY(!login.isVisible());
  QVERIFY(!w.tray()->isShown());
  w.hotKeyActivated(3);
  QVERIFY(!w.bosshidden());
  QVERIFY(w.isVisible());
  QVERIFY(caption.isVisible());  // showcaption defaults to "1"
  QVERIFY(!addBook.isVisible());
  QVERIFY(!login.isVisible());
  // Hot key 1 only makes the window visible; it never touches the boss state.
  w.hide();
  w.hotKeyActivated(1);
  QVERIFY(w.isVisible());
  QVERIFY(!w.bosshidden());
}

void MainWindowTest::trayIconAndMenu() {
  test::GuiFixture f;
  auto& w = f.start();
  QCOMPARE(w.tray()->icon()->toolTip(), QStringLiteral("墨舟阁"));
  QStringList entries;
  for (QAction* a : w.tray()->menu()->actions()) entries << a->text();
  QCOMPARE(entries, (QStringList{"显示/隐藏 界面", "解锁/锁定 字幕", "选项配置", "意见反馈", "退出"}));
  QAction* toggle = w.tray()->menu()->actions().at(0);
  toggle->trigger();
  QVERIFY(!w.isVisible());
  // A left click shows the window again.
  w.tray()->activated(QSystemTrayIcon::Trigger);
  QVERIFY(w.isVisible());
  w.tray()->activated(QSystemTrayIcon::Context);
  QVERIFY(w.isVisible());
  QVERIFY(!w.tray()->menu()->actions().at(2)->isEnabled());  // options dialog not built yet
  int ended = 0;
  w.quitProgram = [&] { ++ended; };
  w.tray()->menu()->actions().at(4)->trigger();
  QCOMPARE(ended, 1);
}

void MainWindowTest::hotKeysGrabOnX11() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs X11");
  gui::GlobalHotKeys keys;
  QVERIFY(keys.newhotkey(1, QStringLiteral("Alt+B")));
  QVERIFY(keys.newhotkey(2, QStringLiteral("Ctrl+Alt+7")));
  QVERIFY(keys.newhotkey(3, QStringLiteral("Shift+F11")));
  QVERIFY(!keys.newhotkey(4, QStringLiteral("Alt+F13")));
  QCOMPARE(keys.grabOf(1).second, unsigned(XCB_MOD_MASK_1));
  QCOMPARE(keys.grabOf(2).second, unsigned(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
  QCOMPARE(keys.grabOf(3).second, unsigned(XCB_MOD_MASK_SHIFT));
  QVERIFY(keys.grabOf(1).first != 0);

  // A key press of the grabbed combination (Num Lock on) reaches the program.
  QSignalSpy spy(&keys, &gui::GlobalHotKeys::activated);
  xcb_key_press_event_t ev{};
  ev.response_type = XCB_KEY_PRESS;
  ev.detail = static_cast<xcb_keycode_t>(keys.grabOf(3).first);
  ev.state = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_2;
  QVERIFY(keys.nativeEventFilter("xcb_generic_event_t", &ev, nullptr));
  ev.state = XCB_MOD_MASK_CONTROL;
  QVERIFY(!keys.nativeEventFilter("xcb_generic_event_t", &ev, nullptr));
  QCOMPARE(spy.count(), 1);
  QCOMPARE(spy.at(0).at(0).toInt(), 3);

  // A combination another program holds cannot be registered; that fails
  // silently and the key stays unregistered.
  keys.unregisterAll();
  QVERIFY(!keys.isRegistered(1));
  xcb_connection_t* otherProgram = xcb_connect(nullptr, nullptr);
  QVERIFY(!xcb_connection_has_error(otherProgram));
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(otherProgram)).data->root;
  QVERIFY(keys.newhotkey(1, QStringLiteral("Alt+B")));
  const auto grab = keys.grabOf(1);
  keys.unregister(1);
  auto cookie =
      xcb_grab_key_checked(otherProgram, 1, root, static_cast<uint16_t>(grab.second),
                           static_cast<xcb_keycode_t>(grab.first), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  QVERIFY(!xcb_request_check(otherProgram, cookie));
  QVERIFY(!keys.newhotkey(1, QStringLiteral("Alt+B")));
  QVERIFY(!keys.isRegistered(1));
  // Release the grab and wait for the server to have done it: a plain
  // disconnect is processed whenever the server gets to it, which may be
  // after our next grab request.
  QVERIFY(!xcb_request_check(
      otherProgram, xcb_ungrab_key_checked(otherProgram, static_cast<xcb_keycode_t>(grab.first), root,
                                           static_cast<uint16_t>(grab.second))));
  xcb_disconnect(otherProgram);
  QVERIFY(keys.newhotkey(1, QStringLiteral("Alt+B")));
}

void MainWindowTest::autostartEntryFollowsSetting() {
  test::GuiFixture f;
  f.folder().write("config/set.ini", "[mainset]\nfullscreen=0\nautostart=1\n");
  auto& w = f.start(false);
  const auto entry = f.folder().path() / "autostart" / "tomeloft.desktop";
  QCOMPARE(QString::fromStdString(app::autostartTarget(entry).string()),
           QString::fromStdString(w.paths().root().string() + "/tomeloft"));
  // The options dialog turns it off and applies it.
  w.settings().setText(settings::autostart, "0");
  w.usesetx();
  QVERIFY(!std::filesystem::exists(entry));
}

void MainWindowTest::aboutAddressOpensOnlyWebAddresses() {
  QList<QUrl> opened;
  test::BrowserOpenerScope opener([&](const QUrl& u) { opened << u; });
  QVERIFY(gui::openInBrowser(QStringLiteral("https://example.test/a")));
  QVERIFY(!gui::openInBrowser(QStringLiteral("file:///etc/passwd")));
  QVERIFY(!gui::openInBrowser(QStringLiteral("javascript:alert(1)")));
  test::GuiFixture f;
  auto& w = f.start(false);
  w.command(QStringLiteral("guide"))->trigger();
  QCOMPARE(opened,
           (QList<QUrl>{QUrl(QStringLiteral("https://example.test/a")),
                        QUrl(QStringLiteral("http://127.0.0.1:1/forum.php?mod=forumdisplay&fid=38"))}));
}

void MainWindowTest::pageCommandLinksAreCaught() {
  QWebEngineView view;
  auto* page = new gui::WebPage(&view);
  view.setPage(page);
  view.resize(400, 300);
  view.show();
  QSignalSpy commands(page, &gui::WebPage::pageCommand);
  QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
  page->setHtml(QStringLiteral("<html><body><a id='c' href='about:blank?[act/next][id/12]'>下一章</a>"
                               "<a id='n' href='data:text/html,<p>other</p>'>other</a></body></html>"),
                QUrl(QStringLiteral("http://local.test/")));
  QVERIFY(loaded.wait(10000));
  page->runJavaScript(QStringLiteral("document.getElementById('c').click()"));
  QTRY_COMPARE_WITH_TIMEOUT(commands.count(), 1, 5000);
  QCOMPARE(commands.at(0).at(0).toString(), QStringLiteral("about:blank?[act/next][id/12]"));
  page->runJavaScript(QStringLiteral("window.open('about:blank?[act/bookmark]')"));
  QTRY_COMPARE_WITH_TIMEOUT(commands.count(), 2, 5000);
  QCOMPARE(commands.at(1).at(0).toString(), QStringLiteral("about:blank?[act/bookmark]"));
  // The page itself stayed.
  QCOMPARE(page->url(), QUrl(QStringLiteral("http://local.test/")));
}

// A service that never answers must not keep the program from ending: the
// request's cancel flag is set as soon as the program is told to end.
void MainWindowTest::endingTheProgramCancelsARequestUnderWay() {
  std::atomic<bool> cancel{false};
  std::atomic<bool> started{false};
  bool cancelled = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    cancelled = gui::runOffUiThread(
        [&] {
          started = true;
          // Stands for a fetch that watches the flag; the limit only keeps a
          // broken build from hanging here.
          for (int i = 0; i < 20000 && !cancel.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return cancel.load();
        },
        &cancel);
  });
  QCoreApplication::exec();
  QVERIFY(started);
  QVERIFY(cancelled);
}

void MainWindowTest::qtsOwnCaptionsAreChinese() {
  QVERIFY(gui::loadQtTranslations(*QCoreApplication::instance()));
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  // The non-native file dialog the program shows on X11 without a desktop.
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const auto buttons = dialog.findChildren<QDialogButtonBox*>();
  QVERIFY(!buttons.isEmpty());
  QCOMPARE(buttons.first()->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

TML_GUI_TEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
