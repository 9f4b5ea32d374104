// The account windows against a real tomeloft-devserver with two accounts.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWebEngineView>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "account/account_feature.h"
#include "account/login_dialog.h"
#include "account/net_shelf_model.h"
#include "account/net_shelf_window.h"
#include "account/notice_line.h"
#include "account/rankings_pane.h"
#include "app/pane_rules.h"
#include "app/service_address.h"
#include "e2e_support.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/bookshelf_view.h"
#include "settings/settings_table.h"
#include "support/gui_fixture.h"

using namespace tml;

namespace {

const QString kName = QStringLiteral("读者");
const QString kPass = QStringLiteral("pass 密码");
const QString kName2 = QStringLiteral("二号");
const QString kPass2 = QStringLiteral("x");
const QString kName3 = QStringLiteral("三号");
const QString kPass3 = QStringLiteral("y");

// Runs a trigger and answers what it opens: each dialog that is not a
// message window goes to the next act (and is closed after it when still
// open), message windows are answered from `answers`. The log records both
// in order: "dialog:<objectName>" and the message texts.
struct Modals {
  QStringList log;
  std::deque<bool> answers;
  std::deque<std::function<void(QWidget*)>> acts;
  // A dialog is handled only when this holds: a dialog that loads its
  // contents on showing is handed over once that request has ended, since an
  // act run inside the request's wait would hold that wait open.
  std::function<bool()> ready;

  void run(const std::function<void()>& trigger) {
    test::ModalResponder responder;
    responder.answers = std::move(answers);
    responder.onDialog = [&](QWidget* d) { handle(d, responder); };
    trigger();
    flush(responder);
    answers = std::move(responder.answers);
  }

 private:
  std::vector<QWidget*> m_acting;

  void flush(test::ModalResponder& r) {
    log += r.messages;
    r.messages.clear();
  }
  void handle(QWidget* d, test::ModalResponder& outer) {
    // The dialog an act works on stays the active modal while it runs requests.
    if (std::find(m_acting.begin(), m_acting.end(), d) != m_acting.end()) return;
    if (ready && !ready()) return;
    flush(outer);
    log << QStringLiteral("dialog:") + d->objectName();
    if (acts.empty()) {
      d->close();
      return;
    }
    auto act = std::move(acts.front());
    acts.pop_front();
    // The outer responder's timer does not fire while its own handler runs,
    // so messages and dialogs opened by the act are answered by this one.
    test::ModalResponder inner;
    inner.answers = std::move(outer.answers);
    inner.onDialog = [&](QWidget* nested) { handle(nested, inner); };
    m_acting.push_back(d);
    act(d);
    m_acting.pop_back();
    flush(inner);
    outer.answers = std::move(inner.answers);
    if (d->isVisible()) d->close();
  }
};

std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A main window over a temporary program folder whose service is serviceUrl,
// with the account feature installed.
struct AccountSetup {
  test::GuiFixture f;
  gui::AccountFeature* feature = nullptr;
  std::string serviceUrl;

  explicit AccountSetup(std::string url) : serviceUrl(std::move(url)) {
    f.folder().write("config/install.ini", "[install]\nserviceurl=" + serviceUrl + "\n");
  }
  void start() {
    f.start();
    feature = gui::installAccount(f.window(), f.window().panes().bookshelf);
  }
  gui::MainWindow& w() { return f.window(); }
  Modals modals() {
    Modals m;
    m.ready = [this] { return !feature->busy(); };
    return m;
  }
  QAction* cmd(const char* id) { return w().command(QString::fromLatin1(id)); }
  QString title() { return w().findChild<QLabel*>(QStringLiteral("titlel"))->text(); }
  gui::LoginDialog* loginDialog() { return feature->loginDialog(); }
  gui::NetShelfWindow* shelfWindow() { return feature->netShelfWindow(); }
  std::string userlist() {
    settings::SettingsTable s(f.folder().path() / "config/set.ini", f.folder().path() / "secret.key");
    s.getset();
    return s.text(settings::userlist);
  }
  account::ServiceEndpoint endpoint() const { return {serviceUrl, 30000, nullptr, nullptr}; }

  // Types into the login dialog and presses "登陆".
  void login(const QString& name, const QString& password, bool remember = true) {
    auto* d = loginDialog();
    d->findChild<QComboBox*>(QStringLiteral("user"))->setEditText(name);
    d->findChild<QLineEdit*>(QStringLiteral("pass"))->setText(password);
    d->findChild<QCheckBox*>(QStringLiteral("remuser"))->setChecked(remember);
    d->findChild<QPushButton*>(QStringLiteral("loginb"))->click();
  }
  std::function<void(QWidget*)> loginAct(const QString& name, const QString& password) {
    return [this, name, password](QWidget*) { login(name, password); };
  }
  void loginNow(const QString& name = kName, const QString& password = kPass) {
    Modals m = modals();
    m.acts.push_back(loginAct(name, password));
    m.run([&] { cmd("login")->trigger(); });
  }

  // The rows of the network-shelf window as "name/author/category".
  QStringList rows() {
    QStringList out;
    for (const auto& r : shelfWindow()->list().rows())
      out << QString::fromStdString(r.book.bookName + "/" + r.book.authorName + "/" + r.book.typeName);
    return out;
  }
  void clickButton(const char* name) {
    shelfWindow()->findChild<QPushButton*>(QString::fromLatin1(name))->click();
  }
};

void shot(QWidget* w, const char* name) {
  const QString dir = qEnvironmentVariable("TML_SHOT_DIR");
  if (dir.isEmpty()) return;
  QApplication::processEvents();
  w->grab().save(dir + QStringLiteral("/") + QString::fromLatin1(name));
}

}  // namespace

class AccountTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void loginRemembersNamesAndLogsOut();
  void unreachableServiceLeavesLoginUsableAndRankingsBare();
  void netShelfWindowEditsAndSaves();
  void booksComeBackFromTheNetShelfOnce();
  void commandsAskForLoginBeforeAnythingElse();
  void rankingsTreeAndNotices();

 private:
  test::TempDir m_dir;
  std::unique_ptr<e2e::DevServerProcess> m_server;
  std::string url() const { return m_server->serviceUrl(); }
};

void AccountTest::initTestCase() {
  m_server = std::make_unique<e2e::DevServerProcess>(
      m_dir / "state", 2, 3,
      std::vector<std::string>{"--user", (kName + ":" + kPass).toStdString(), "--user",
                               (kName2 + ":" + kPass2).toStdString(), "--user",
                               (kName3 + ":" + kPass3).toStdString()});
  QVERIFY(!url().empty());
}

void AccountTest::loginRemembersNamesAndLogsOut() {
  AccountSetup s(url());
  s.start();
  auto* d = s.loginDialog();
  QCOMPARE(s.w().registeredDialog(gui::DialogSlot::Login), d);
  QCOMPARE(s.title(), QStringLiteral("墨舟阁"));
  QVERIFY(!s.cmd("logout")->isEnabled());

  Modals m = s.modals();
  m.acts.push_back([&](QWidget* dialog) {
    QCOMPARE(dialog, d);
    QCOMPARE(d->windowTitle(), QStringLiteral("用户登录"));
    QVERIFY(d->findChild<QCheckBox*>(QStringLiteral("remuser"))->isChecked());
    QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("pass"))->echoMode(), QLineEdit::Password);
    shot(d, "account-login.png");
    s.login(kName, QString());  // an empty field does nothing
    QVERIFY(d->isVisible());
    s.login(kName, QStringLiteral("pass"));  // refused; the input stays
    QVERIFY(d->isVisible());
    QCOMPARE(d->findChild<QComboBox*>(QStringLiteral("user"))->currentText(), kName);
    QVERIFY(d->findChild<QPushButton*>(QStringLiteral("loginb"))->isEnabled());
    s.login(kName, kPass);
    QVERIFY(!d->isVisible());
  });
  m.run([&] { s.cmd("login")->trigger(); });
  QCOMPARE(m.log, QStringList({QStringLiteral("dialog:Tloginform"), QStringLiteral("账号或密码错误!")}));
  QCOMPARE(s.title(), QStringLiteral("墨舟阁 ") + kName);
  QVERIFY(s.cmd("logout")->isEnabled());
  QCOMPARE(s.feature->account().name(), kName.toStdString());
  QCOMPARE(s.userlist(), kName.toStdString());

  // A second user goes first; a name already there, or one not to be
  // remembered, changes nothing.
  struct Case {
    QString name, password;
    bool remember;
    std::string userlist;
  } cases[] = {{kName2, kPass2, true, "二号,读者"},
               {kName, kPass, true, "二号,读者"},
               {kName, kPass, false, "二号,读者"}};
  for (const auto& c : cases) {
    Modals again = s.modals();
    again.acts.push_back([&](QWidget*) { s.login(c.name, c.password, c.remember); });
    again.run([&] { s.cmd("login")->trigger(); });
    QCOMPARE(again.log, QStringList{QStringLiteral("dialog:Tloginform")});
    QCOMPARE(s.title(), QStringLiteral("墨舟阁 ") + c.name);
    QCOMPARE(s.userlist(), c.userlist);
  }
  // Nothing of a password reaches the settings file.
  const std::string ini = fileText(s.f.folder().path() / "config/set.ini");
  QVERIFY(ini.find("pass") == std::string::npos);

  // Each showing lists the names and empties both fields; "清除" forgets the
  // name in the box, and the links open the service's pages.
  std::vector<QUrl> opened;
  test::BrowserOpenerScope opener([&](const QUrl& u) { opened.push_back(u); });
  Modals names = s.modals();
  names.acts.push_back([&](QWidget*) {
    auto* user = d->findChild<QComboBox*>(QStringLiteral("user"));
    QCOMPARE(user->count(), 2);
    QCOMPARE(user->itemText(0), kName2);
    QCOMPARE(user->itemText(1), kName);
    QCOMPARE(user->currentText(), QString());
    QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("pass"))->text(), QString());
    user->setEditText(kName);
    d->findChild<QLineEdit*>(QStringLiteral("pass"))->setText(QStringLiteral("typed"));
    d->findChild<QPushButton*>(QStringLiteral("clearb"))->click();
    QCOMPARE(user->count(), 1);
    QCOMPARE(user->currentText(), QString());
    QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("pass"))->text(), QString());
    d->findChild<QPushButton*>(QStringLiteral("registerLink"))->click();
    d->findChild<QPushButton*>(QStringLiteral("lostLink"))->click();
    d->findChild<QToolButton*>(QStringLiteral("closeb"))->click();
    QVERIFY(!d->isVisible());
  });
  names.run([&] { s.cmd("login")->trigger(); });
  QCOMPARE(s.userlist(), std::string("二号"));
  QCOMPARE(opened.size(), size_t(2));
  QCOMPARE(opened[0].toString(), QString::fromStdString(url() + "member.php?mod=register"));
  QCOMPARE(opened[1].toString(),
           QString::fromStdString(url() + "member.php?mod=logging&action=login&viewlostpw"));
  // Closing the dialog kept the login.
  QCOMPARE(s.feature->account().name(), kName.toStdString());

  s.cmd("logout")->trigger();
  QCOMPARE(s.title(), QStringLiteral("墨舟阁"));
  QVERIFY(!s.cmd("logout")->isEnabled());
  QVERIFY(!s.feature->account().loggedIn());
}

void AccountTest::unreachableServiceLeavesLoginUsableAndRankingsBare() {
  // Nothing listens on port 1: every request fails at once.
  AccountSetup s("http://127.0.0.1:1/");
  s.start();
  Modals m = s.modals();
  m.acts.push_back([&](QWidget* d) {
    s.login(kName, kPass);
    QVERIFY(d->isVisible());
    QVERIFY(d->findChild<QPushButton*>(QStringLiteral("loginb"))->isEnabled());
  });
  m.run([&] { s.cmd("netShelf")->trigger(); });
  // No message, and with nobody logged in the window never opened.
  QCOMPARE(m.log, QStringList{QStringLiteral("dialog:Tloginform")});
  QVERIFY(!s.feature->account().loggedIn());

  s.w().topbpClick(app::RankingsPane);
  QStandardItemModel* tree = s.feature->rankings()->model();
  QCOMPARE(tree->rowCount(), 1);
  QCOMPARE(tree->item(0)->text(), QStringLiteral("小说榜单"));
  QCOMPARE(tree->item(0)->rowCount(), 0);
  QVERIFY(!s.w().rankingsView()->isExpanded(tree->index(0, 0)));

  s.feature->notices()->txtadv();
  QCOMPARE(s.w().noticeLabel()->text(), QString());
  QCOMPARE(s.feature->notices()->timer()->interval(), 600000);
}

void AccountTest::netShelfWindowEditsAndSaves() {
  AccountSetup s(url());
  const auto shelf = s.f.category("书库");
  s.f.book(shelf, "甲书", "作者甲", "http://127.0.0.1/a/");
  s.f.book(shelf, "乙书", "作者乙", "http://127.0.0.1/b/");
  s.f.category("空类");
  s.start();
  s.loginNow();
  QVERIFY(s.feature->account().loggedIn());
  QCOMPARE(s.w().registeredDialog(gui::DialogSlot::NetShelf), s.shelfWindow());

  // The whole shelf goes up; the confirmation opens the window, which lists it.
  Modals up = s.modals();
  up.answers = {true};
  up.acts.push_back([&](QWidget* d) {
    QCOMPARE(d->windowTitle(), QStringLiteral("我的网络书架"));
    QTRY_COMPARE(s.rows(),
                 QStringList({QStringLiteral("甲书/作者甲/书库"), QStringLiteral("乙书/作者乙/书库")}));
    auto* view = s.shelfWindow()->view();
    QCOMPARE(view->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("下载地址"));
    for (int c = 0; c < 3; ++c) QCOMPARE(view->header()->sectionSize(c), 100);
    QVERIFY(view->header()->sectionSize(3) >= 144);
    shot(d, "account-netshelf.png");
    // Deleting without "保存" changes only the window's copy.
    view->model()->setData(view->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    s.clickButton("delb");
    QCOMPARE(s.rows(), QStringList{QStringLiteral("乙书/作者乙/书库")});
  });
  up.run([&] { s.cmd("uploadShelf")->trigger(); });
  QCOMPARE(up.log,
           QStringList({QStringLiteral("上传成功！是否访问网络书架？"), QStringLiteral("dialog:Twebstack"),
                        QStringLiteral("确认要删除选中书籍？操作后需保存才能生效！")}));

  Modals edit = s.modals();
  edit.acts.push_back([&](QWidget*) {
    QTRY_COMPARE(s.rows().size(), 2);
    gui::NetShelfWindow* win = s.shelfWindow();
    auto* box = win->findChild<QLineEdit*>(QStringLiteral("findBox"));
    // Find starts after the selected row and wraps round to it.
    struct Find {
      const char* text;
      int selected;  // before
      int expect;
    } finds[] = {{"甲", 1, 0}, {"作者", 0, 1}, {"作者", 1, 0}, {"乙书", 1, 1}};
    for (const auto& f : finds) {
      win->view()->setCurrentIndex(win->view()->model()->index(f.selected, 0));
      box->setText(QString::fromUtf8(f.text));
      QTest::keyClick(box, Qt::Key_Return);
      QCOMPARE(win->list().selected(), std::optional<std::size_t>(f.expect));
      QCOMPARE(win->view()->selectionModel()->selectedRows().value(0).row(), f.expect);
    }
    box->setText(QStringLiteral("无此书"));
    win->findChild<QPushButton*>(QStringLiteral("findb"))->click();
    QCOMPARE(win->list().selected(), std::optional<std::size_t>(1));

    // The first header click of the run sorts descending, the next ascending.
    win->view()->header()->sectionClicked(0);
    QCOMPARE(s.rows().first(), QStringLiteral("乙书/作者乙/书库"));
    win->view()->header()->sectionClicked(1);
    QCOMPARE(s.rows().first(), QStringLiteral("甲书/作者甲/书库"));

    // A row dropped on another moves before it, with its tick.
    win->view()->model()->setData(win->view()->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    std::unique_ptr<QMimeData> mime(win->view()->model()->mimeData({win->view()->model()->index(1, 0)}));
    const QPoint at = win->view()->visualRect(win->view()->model()->index(0, 1)).center();
    // The enter makes the view the drag's target, as a real drag does.
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win->view()->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win->view()->viewport(), &drop);
    QCOMPARE(s.rows().first(), QStringLiteral("乙书/作者乙/书库"));
    QVERIFY(win->list().rows()[0].ticked);
    s.clickButton("saveb");
  });
  edit.run([&] { s.cmd("netShelf")->trigger(); });
  QCOMPARE(edit.log, QStringList({QStringLiteral("dialog:Twebstack"), QStringLiteral("没有符合条件的记录!"),
                                  QStringLiteral("保存成功!")}));
  const auto saved = account::fetchStack(s.endpoint(), kName.toStdString());
  QVERIFY(saved && saved->size() == 2);
  QCOMPARE((*saved)[0].bookName, std::string("乙书"));

  // A login that the service no longer accepts: "保存" tells so and opens the
  // login dialog; logging in there refreshes the open window.
  s.feature->login(kName, QStringLiteral("stale"));
  Modals stale = s.modals();
  stale.answers = {true};
  stale.acts.push_back([&](QWidget*) {
    QTRY_COMPARE(s.rows().size(), 2);
    s.clickButton("delAllb");
    QCOMPARE(s.rows().size(), 0);
    s.clickButton("saveb");
    QCOMPARE(s.rows().size(), 2);
  });
  stale.acts.push_back(s.loginAct(kName, kPass));
  stale.run([&] { s.cmd("netShelf")->trigger(); });
  QCOMPARE(stale.log,
           QStringList({QStringLiteral("dialog:Twebstack"),
                        QStringLiteral("确认要删除全部书籍？操作后需保存才能生效！"),
                        QStringLiteral("登陆账号错误，请重新登录!"), QStringLiteral("dialog:Tloginform")}));
  QCOMPARE(account::fetchStack(s.endpoint(), kName.toStdString())->size(), size_t(2));
}

void AccountTest::booksComeBackFromTheNetShelfOnce() {
  AccountSetup s(url());
  const auto shelf = s.f.category("书库");
  const auto a = s.f.book(shelf, "丙书", "作者丙", "http://127.0.0.1/c/");
  const auto b = s.f.book(shelf, "丁书", "作者丁", "http://127.0.0.1/d/");
  s.start();
  s.loginNow(kName3, kPass3);
  // Upload one book from the bookshelf menu; "no" to the window.
  s.w().panes().bookshelf->view()->selectNode(s.w().panes().bookshelf->getbn(a));
  Modals one = s.modals();
  one.answers = {false};
  one.run([&] { s.cmd("uploadBook")->trigger(); });
  QCOMPARE(one.log, QStringList{QStringLiteral("上传成功！是否访问网络书架？")});
  // And the one being read, from the toolbar.
  s.w().setCurrentBook(b, QStringLiteral("丁书"), s.w().panes().bookshelf->getbn(b));
  Modals current = s.modals();
  current.answers = {false};
  current.run([&] { s.cmd("uploadCurrent")->trigger(); });
  QCOMPARE(current.log, QStringList{QStringLiteral("上传成功！是否访问网络书架？")});

  QSignalSpy added(&s.w().events(), &gui::ShellEvents::bookAdded);
  QVERIFY(s.f.db().deleteBook(a));
  QVERIFY(s.f.db().deleteBook(b));
  auto names = [&] {
    QStringList out;
    for (const auto& book : s.f.db().booksOfCategory(shelf).value())
      out << QString::fromStdString(book.bookName);
    return out;
  };
  // "下载" takes the ticked row; "下载全部" then adds only what is missing.
  Modals window = s.modals();
  window.acts.push_back([&](QWidget*) {
    QTRY_COMPARE(s.rows().size(), 2);
    auto* model = s.shelfWindow()->view()->model();
    const int row = s.rows().indexOf(QStringLiteral("丁书/作者丁/书库"));
    model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    s.clickButton("downb");
    QCOMPARE(names(), QStringList{QStringLiteral("丁书")});
    s.clickButton("downAllb");
    s.clickButton("downAllb");
    QCOMPARE(names(), QStringList({QStringLiteral("丁书"), QStringLiteral("丙书")}));
  });
  window.run([&] { s.cmd("netShelf")->trigger(); });
  QCOMPARE(window.log, QStringList{QStringLiteral("dialog:Twebstack")});
  QCOMPARE(added.size(), 2);
  // They appear on the bookshelf at once.
  for (const QList<QVariant>& a : added) QVERIFY(s.w().panes().bookshelf->getbn(a.at(0).toLongLong()));

  // downstack: silent, and only what is missing.
  QVERIFY(s.f.db().deleteBook(s.f.db().booksOfCategory(shelf).value().front().bookId));
  for (int i = 0; i < 2; ++i) {
    Modals down = s.modals();
    down.run([&] { s.cmd("downloadShelf")->trigger(); });
    QCOMPARE(down.log, QStringList());
    QCOMPARE(names().size(), 2);
  }
  QCOMPARE(added.size(), 3);
  QCOMPARE(added.last().first().toLongLong(), s.f.db().booksOfCategory(shelf).value().back().bookId);
}

void AccountTest::commandsAskForLoginBeforeAnythingElse() {
  AccountSetup s(url());
  const auto shelf = s.f.category("书库");
  s.f.book(shelf, "戊书", "作者戊", "http://127.0.0.1/e/");
  s.start();
  // A category is no book: refused before any login is asked for.
  s.w().panes().bookshelf->view()->selectNode(s.w().panes().bookshelf->model()->root()->children[0].get());
  Modals category = s.modals();
  category.run([&] { s.cmd("uploadBook")->trigger(); });
  QCOMPARE(category.log, QStringList{QStringLiteral("当前没有选中小说!")});
  Modals reading = s.modals();
  reading.run([&] { s.cmd("uploadCurrent")->trigger(); });
  QCOMPARE(reading.log, QStringList{QStringLiteral("当前没有选中小说!")});

  // Closing the login dialog without a login ends the command.
  Modals closed = s.modals();
  closed.run([&] { s.cmd("uploadShelf")->trigger(); });
  QCOMPARE(closed.log, QStringList{QStringLiteral("dialog:Tloginform")});

  // "清空网络书架": the login first, then the question.
  Modals clear = s.modals();
  clear.answers = {true, false};
  clear.acts.push_back(s.loginAct(kName2, kPass2));
  clear.run([&] { s.cmd("clearNetShelf")->trigger(); });
  QCOMPARE(clear.log, QStringList({QStringLiteral("dialog:Tloginform"), QStringLiteral("确实要清空？"),
                                   QStringLiteral("操作成功！是否访问网络书架？")}));
  QCOMPARE(account::fetchStack(s.endpoint(), kName2.toStdString())->size(), size_t(0));
}

void AccountTest::rankingsTreeAndNotices() {
  AccountSetup s(url());
  s.start();
  gui::RankingsPane* pane = s.feature->rankings();
  QSignalSpy drawn(pane, &gui::RankingsPane::treeDrawn);
  s.w().topbpClick(app::RankingsPane);
  QCOMPARE(drawn.size(), 1);
  QStandardItemModel* tree = pane->model();
  QTreeView* view = s.w().rankingsView();
  QStandardItem* root = tree->item(0);
  QCOMPARE(root->text(), QStringLiteral("小说榜单"));
  QVERIFY(root->rowCount() > 0);
  QVERIFY(view->isExpanded(root->index()));
  QStandardItem* group = root->child(0);
  QVERIFY(group->rowCount() > 0);
  QStandardItem* link = group->child(0);

  view->expand(group->index());
  view->setCurrentIndex(link->index());
  const QString linkPage = pane->shownAddress();
  QVERIFY(linkPage.startsWith(QString::fromStdString(url() + "tomeloft/")));
  QVERIFY(linkPage != QString::fromStdString(url() + std::string(app::kBookWebPage)));
  view->setCurrentIndex(group->index());
  QCOMPARE(pane->shownAddress(), QString::fromStdString(url() + std::string(app::kBookWebPage)));

  // "刷新" rebuilds the tree only while the pane is in front.
  s.cmd("refresh")->trigger();
  QCOMPARE(drawn.size(), 2);
  s.w().topbpClick(app::ShelfPane);
  s.cmd("refresh")->trigger();
  s.w().topbpClick(app::RankingsPane);
  QCOMPARE(drawn.size(), 2);

  if (!qEnvironmentVariableIsEmpty("TML_SHOT_DIR")) {
    auto* web = s.w().findChild<QWebEngineView*>();
    QSignalSpy loaded(web, &QWebEngineView::loadFinished);
    QStandardItem* first = tree->item(0)->child(0)->child(0);
    view->expand(first->parent()->index());
    view->setCurrentIndex(first->index());
    QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > 0, 20000);
    QTest::qWait(500);
    shot(&s.w(), "account-rankings.png");
  }

  // The dev server has three notices, the second without an address: they
  // rotate, and a click opens the address of the one shown.
  std::vector<QUrl> opened;
  test::BrowserOpenerScope opener([&](const QUrl& u) { opened.push_back(u); });
  QLabel* line = s.w().noticeLabel();
  QStringList shown;
  for (int i = 0; i < 4; ++i) {
    s.feature->notices()->txtadv();
    QCOMPARE(s.feature->notices()->timer()->interval(), 60000);
    shown << line->text();
    QTest::mouseClick(line, Qt::LeftButton);
  }
  QCOMPARE(shown[3], shown[0]);
  QCOMPARE(shown.size(), 4);
  QVERIFY(shown[0] != shown[1] && shown[1] != shown[2]);
  QCOMPARE(opened.size(), size_t(3));
  QCOMPARE(opened[0].toString(), QString::fromStdString(url()));
  QCOMPARE(opened[1].toString(), QString::fromStdString(url() + std::string(app::kBookWebPage)));
  QCOMPARE(opened[2], opened[0]);
}

TML_GUI_TEST_MAIN(AccountTest)
#include "account_test.moc"
