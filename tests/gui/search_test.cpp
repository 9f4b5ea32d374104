// The add-book dialog's search and the search-rule editor against the dev
// server's search pages, plus one website that keeps its answer back.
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
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "account/account.h"
#include "dev_server.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_view.h"
#include "reader/reader_install.h"
#include "rules/rule_pack.h"
#include "rules/site_rule.h"
#include "search/add_book_dialog.h"
#include "search/add_book_install.h"
#include "search/search_install.h"
#include "search/search_rule.h"
#include "search/search_set_dialog.h"
#include "search/search_set_model.h"
#include "support/gui_fixture.h"
#include "support/http_server.h"
#include "text/codec.h"

using namespace tml;
using devserver::SiteKind;

namespace {

constexpr int kBooks = 3;
constexpr int kChapters = 4;
const char* const kUser = "读者";
const char* const kPassword = "密 码";

QString q(const std::string& s) { return QString::fromStdString(s); }

// Screenshots for looking at, when TML_SHOTS_DIR names a folder.
void shot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("TML_SHOTS_DIR");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
}

// A program folder whose rule pack is the dev server's, a main window with
// the reader, the add-book dialog and the search installed. withSlowSite
// adds a fourth website, served by the test, that answers only when opened.
struct SearchSetup {
  test::TempDir state;
  devserver::DevServer server;
  std::unique_ptr<devserver::DevSites> sites;
  test::HttpServer slowSite;
  std::atomic<bool> slowAsked{false};
  std::mutex gateMutex;
  std::condition_variable gateCv;
  bool gateOpen = false;
  test::ModalResponder* modal = nullptr;  // while whileOpen runs
  test::GuiFixture f;
  library::Id category = 0;
  library::Id book = 0;  // with seedBook: the js site's second book, at an address that is gone
  gui::ReaderFeatures reader;
  gui::AddBookDialog* dialog = nullptr;
  gui::SearchSetDialog* editor = nullptr;

  explicit SearchSetup(bool withSlowSite = false, bool seedBook = false) {
    devserver::DevServerOptions options;
    options.root = state.path();
    options.port = 0;
    options.books = kBooks;
    options.chapters = kChapters;
    options.users = {{kUser, kPassword}};
    std::string error;
    if (!server.start(options, &error)) qFatal("dev server: %s", error.c_str());
    const int port = std::stoi(server.serviceUrl().substr(server.serviceUrl().rfind(':') + 1));
    sites = std::make_unique<devserver::DevSites>(port, kBooks, kChapters);
    std::string pack = state.read("service/bookset.dat");
    if (withSlowSite) pack = withSlowRule(pack);
    f.folder().write("db/bookset.dat", pack);
    f.folder().write("config/install.ini", "[install]\nserviceurl=" + server.serviceUrl() + "\n");
    category = f.category("玄幻");
    if (seedBook) book = f.book(category, sites->bookName(SiteKind::js, 2), "某人", "http://127.0.0.9/gone/");
    rules::searchlistdirty = true;
    f.start();
    reader = gui::installReader(f.window(), f.window().panes());
    dialog = gui::installAddBook(f.window(), f.window().panes().bookshelf, reader.reader);
    editor = gui::installSearch(f.window(), dialog);
  }
  ~SearchSetup() { openGate(); }

  // The slow site lists every book of the gbk site whose name holds the key,
  // once the test opens its gate.
  std::string withSlowRule(const std::string& pack) {
    slowSite.get("/so", [this](const httplib::Request& req, httplib::Response& res) {
      slowAsked = true;
      std::unique_lock lock(gateMutex);
      gateCv.wait(lock, [this] { return gateOpen; });

      const std::string key = req.get_param_value("k");
      std::string page;
      for (int b = 1; b <= kBooks; ++b)
        if (sites->bookName(SiteKind::gbk, b).find(key) != std::string::npos)
          page += "<i>" + sites->bookName(SiteKind::gbk, b) + "|慢|末章|http://127.0.0.9/slow/" +
                  std::to_string(b) + "/</i>";
      res.set_content(page, "text/html; charset=utf-8");
    });
    const std::string rule = "<sw><wn>" + text::utf8ToGbk("迟到书站") + "</wn><s0>" + slowSite.url("/") +
                             "</s0><s1>chidao</s1><s2>" + slowSite.url("/so?k=[enkey]") + "</s2><s3>" +
                             slowSite.url("/so?k=[enkey]") +
                             "</s3><s4>{{0}}2{{t}}</s4><s5><i>([^|]*)\\|([^|]*)\\|([^|]*)\\|([^<]*)</i></s5>"
                             "<s6>$1</s6><s7>$2</s7><s8>$3</s8><s9>$4</s9><s10></s10></sw>\r\n";
    // Block 0 of the pack holds the search rules; the new rule goes last.
    auto blocks = rules::splitPack(pack);
    if (!blocks || blocks->empty()) qFatal("unexpected rule pack");
    (*blocks)[rules::kSearchRulesBlock] += rule;
    return rules::buildPack(*blocks);
  }
  void openGate(bool open = true) {
    {
      std::lock_guard lock(gateMutex);
      gateOpen = open;
    }
    gateCv.notify_all();
  }

  gui::MainWindow& w() { return f.window(); }
  template <class T>
  T* field(const char* name) {
    return dialog->findChild<T*>(QString::fromLatin1(name));
  }
  QLineEdit* line(const char* name) { return field<QLineEdit>(name); }
  QPushButton* sbb() { return field<QPushButton>("sbb"); }
  QString status(int n) { return field<QLabel>(n == 1 ? "status1" : "status2")->text(); }
  QTableWidget* srlv() { return field<QTableWidget>("srlv"); }

  // The rows of the result list, one line each, sorted.
  QStringList rows() {
    QStringList out;
    for (int r = 0; r < srlv()->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < 5; ++c) cells << srlv()->item(r, c)->text();
      out << cells.join(QLatin1Char('\t'));
    }
    out.sort();
    return out;
  }
  // What the dev server's sites hold for a key, in the same form.
  QStringList expected(const std::string& key, bool byAuthor, bool exact) {
    QStringList out;
    for (SiteKind k : {SiteKind::gbk, SiteKind::utf8, SiteKind::js}) {
      for (int b = 1; b <= kBooks; ++b) {
        const std::string field = byAuthor ? sites->authorName(k, b) : sites->bookName(k, b);
        if (field.find(key) == std::string::npos || (exact && field != key)) continue;
        out << q(sites->bookName(k, b) + "\t" + devserver::siteInfos()[static_cast<int>(k)].name + "\t" +
                 sites->authorName(k, b) + "\t" + sites->chapterName(k, b, kChapters) + "\t" +
                 sites->tocUrl(k, b));
      }
    }
    out.sort();
    return out;
  }

  // Runs trigger; while the dialog `which` is the open modal window, act
  // runs once on it and the dialog is closed afterwards if still open.
  bool whileOpen(QWidget* which, const std::function<void()>& trigger, const std::function<void()>& act) {
    test::ModalResponder responder;
    bool opened = false;
    responder.onDialog = [&](QWidget* modal) {
      if (modal != which || opened) {
        modal->close();
        return;
      }
      opened = true;
      // A timer does not fire again while its own handler runs, so the
      // message windows that act opens need a responder of their own; it
      // leaves the dialogs alone (this one, or one a nested whileOpen handles).
      test::ModalResponder inner;
      inner.onDialog = [](QWidget*) {};
      this->modal = &inner;
      act();
      this->modal = nullptr;
      if (which->isVisible()) which->close();
    };
    trigger();
    return opened;
  }
};

}  // namespace

class SearchTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void quickSearchShowsEveryHitAndAResultBecomesTheBook();
  void searchesByTypeAndExactSwitch();
  void propertiesModeFindsANewSource();
  void stopAndCloseEndTheSearchAndNothingArrivesLater();
  void ruleEditorListOperationsAndSave();
  void ruleEditorExchangesTheSelectionWithTheService();
};

void SearchTest::quickSearchShowsEveryHitAndAResultBecomesTheBook() {
  SearchSetup s;
  // Two characters of a name: usually books of more than one site.
  const std::string key = s.sites->bookName(SiteKind::utf8, 2).substr(0, 6);
  const QStringList want = s.expected(key, false, false);
  QVERIFY(!want.isEmpty());
  s.w().findChild<QLineEdit*>(QStringLiteral("skey"))->setText(q(key));
  QStringList picked;
  QVERIFY(s.whileOpen(
      s.dialog, [&] { s.w().command(gui::Command::quickSearch)->trigger(); },
      [&] {
        // The search started before the dialog showed.
        QVERIFY(!s.status(1).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(s.sbb()->text(), QStringLiteral("搜索"), 30000);
        QCOMPARE(s.rows(), want);
        QCOMPARE(s.status(1), QStringLiteral("搜索结束！"));
        QCOMPARE(s.status(2), QStringLiteral("共有 %1 条记录").arg(want.size()));
        QCOMPARE(s.field<QComboBox>("sbt")->currentText(), QStringLiteral("书名"));
        // A double click takes the row's name, author and address; confirm adds it.
        const int last = s.srlv()->rowCount() - 1;
        Q_EMIT s.srlv()->cellDoubleClicked(last, 1);
        picked = {s.srlv()->item(last, 0)->text(), s.srlv()->item(last, 2)->text(),
                  s.srlv()->item(last, 4)->text()};
        QCOMPARE(QStringList({s.line("bookn")->text(), s.line("authorn")->text(), s.line("bookm")->text()}),
                 picked);
        s.field<QPushButton>("dob")->click();
      }));
  const auto books = s.f.db().booksOfCategory(s.category).value();
  QCOMPARE(books.size(), size_t(1));
  QCOMPARE(QStringList({q(books[0].bookName), q(books[0].authorName), q(books[0].muluUrl)}), picked);
}

void SearchTest::searchesByTypeAndExactSwitch() {
  SearchSetup s;
  const std::string name = s.sites->bookName(SiteKind::gbk, 1);
  const std::string author = s.sites->authorName(SiteKind::js, 3);
  struct Case {
    int type;  // index of "搜索方式"
    std::string key;
    bool exact;
    bool byAuthor;
  } cases[] = {
      {0, name, true, false},
      {0, name.substr(0, 3), false, false},
      {1, author, false, true},
      {1, author.substr(0, 3), true, true},  // one character: no author is only that
  };
  QVERIFY(s.whileOpen(
      s.dialog, [&] { s.w().command(gui::Command::newBookBar)->trigger(); },
      [&] {
        // The button needs a key in the field of the chosen type.
        s.field<QComboBox>("sbt")->setCurrentIndex(1);
        s.line("bookn")->setText(q(name));
        s.line("authorn")->setText(QStringLiteral("  "));
        s.sbb()->click();
        QCOMPARE(s.sbb()->text(), QStringLiteral("搜索"));
        QCOMPARE(s.status(1), QString());
        for (const Case& c : cases) {
          s.field<QComboBox>("sbt")->setCurrentIndex(c.type);
          (c.byAuthor ? s.line("authorn") : s.line("bookn"))->setText(q(c.key));
          s.field<QCheckBox>("zhunqs")->setChecked(c.exact);
          s.sbb()->click();
          QCOMPARE(s.sbb()->text(), QStringLiteral("停止"));
          QCOMPARE(s.status(1), QStringLiteral("开始搜索..."));
          QTRY_COMPARE_WITH_TIMEOUT(s.sbb()->text(), QStringLiteral("搜索"), 30000);
          QVERIFY2(s.rows() == s.expected(c.key, c.byAuthor, c.exact), c.key.c_str());
        }
      }));
}

void SearchTest::propertiesModeFindsANewSource() {
  SearchSetup s(false, true);
  const std::string name = s.sites->bookName(SiteKind::js, 2);
  const library::Id id = s.book;
  s.w().panes().bookshelf->view()->selectNode(s.w().panes().bookshelf->getbn(id));
  const QStringList want = s.expected(name, false, true);
  QVERIFY(!want.isEmpty());
  QVERIFY(s.whileOpen(
      s.dialog, [&] { s.w().command(gui::Command::bookProperties)->trigger(); },
      [&] {
        // Properties mode starts no search by itself; its exact switch is on.
        QCOMPARE(s.status(1), QString());
        QVERIFY(s.field<QCheckBox>("zhunqs")->isChecked());
        s.sbb()->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.sbb()->text(), QStringLiteral("搜索"), 30000);
        QCOMPARE(s.rows(), want);
        Q_EMIT s.srlv()->cellDoubleClicked(0, 0);
        s.field<QPushButton>("dob")->click();
      }));
  const auto books = s.f.db().booksOfCategory(s.category).value();
  QCOMPARE(books.size(), size_t(1));
  QCOMPARE(books[0].bookId, id);
  QVERIFY(books[0].muluUrl != "http://127.0.0.9/gone/");
  QVERIFY(want.join(QLatin1Char('\n')).contains(q(books[0].muluUrl)));
}

void SearchTest::stopAndCloseEndTheSearchAndNothingArrivesLater() {
  SearchSetup s(true);
  // A whole name: its book on the gbk site, and on the slow site once it answers.
  const std::string key = s.sites->bookName(SiteKind::gbk, 1);
  const QStringList want = s.expected(key, false, false);
  QVERIFY(!want.isEmpty());
  auto open = [&] { s.w().command(gui::Command::newBookBar)->trigger(); };
  QVERIFY(s.whileOpen(s.dialog, open, [&] {
    s.line("bookn")->setText(q(key));
    s.sbb()->click();
    // The dev server's sites have answered; the slow one holds the search open.
    QTRY_VERIFY_WITH_TIMEOUT(s.slowAsked, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(s.rows(), want, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(s.status(2), QStringLiteral("共有 %1 条记录").arg(want.size()), 30000);
    QVERIFY(s.status(1).startsWith(QStringLiteral("当前已搜索完 ")));
    QCOMPARE(s.sbb()->text(), QStringLiteral("停止"));
    shot(s.dialog, "h4-search-in-progress.png");
    // A double click while it runs fills the fields; the search goes on.
    Q_EMIT s.srlv()->cellDoubleClicked(0, 0);
    QCOMPARE(s.line("bookm")->text(), s.srlv()->item(0, 4)->text());
    QCOMPARE(s.sbb()->text(), QStringLiteral("停止"));
    // "停止" works whatever the name field holds by now.
    s.line("bookn")->clear();
    s.sbb()->click();
    QCOMPARE(s.sbb()->text(), QStringLiteral("搜索"));
    QCOMPARE(s.status(1), QStringLiteral("搜索结束！"));
    // The slow site answers with a hit after the stop: nothing is added.
    s.openGate();
    QCoreApplication::processEvents();
    QCOMPARE(s.rows(), want);
    QCOMPARE(s.status(1), QStringLiteral("搜索结束！"));

    // Closing the dialog while a search runs stops it too.
    s.openGate(false);
    s.slowAsked = false;
    s.line("bookn")->setText(q(key));
    s.sbb()->click();
    QTRY_VERIFY_WITH_TIMEOUT(s.slowAsked, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(s.rows(), want, 30000);
    QCOMPARE(s.sbb()->text(), QStringLiteral("停止"));
    s.field<QPushButton>("cancel")->click();
  }));
  QVERIFY(s.whileOpen(s.dialog, open, [&] {
    QCOMPARE(s.sbb()->text(), QStringLiteral("搜索"));
    QCOMPARE(s.status(1), QStringLiteral("搜索结束！"));
    s.openGate();
    QCoreApplication::processEvents();
    QCOMPARE(s.rows(), want);
  }));
}

namespace {

// The editor's rows as "name+" (ticked) or "name-".
QStringList editorRows(gui::SearchSetDialog* editor) {
  QStringList out;
  for (const auto& r : editor->editor().rows())
    out << q(text::gbkToUtf8(r.name)) + (r.ticked ? QLatin1Char('+') : QLatin1Char('-'));
  return out;
}

QString siteName(SiteKind k) { return q(devserver::siteInfos()[static_cast<int>(k)].name); }

}  // namespace

void SearchTest::ruleEditorListOperationsAndSave() {
  SearchSetup s;
  gui::SearchSetDialog* ed = s.editor;
  auto* list = ed->findChild<gui::SearchSetView*>(QStringLiteral("sslv"));
  auto button = [&](const char* name) { return ed->findChild<QPushButton*>(QString::fromLatin1(name)); };
  const QString gbk = siteName(SiteKind::gbk), utf8 = siteName(SiteKind::utf8), js = siteName(SiteKind::js);
  auto ticked = [](QString n, bool on) { return n + (on ? QLatin1Char('+') : QLatin1Char('-')); };
  // Header order: folded bytes of the GBK names.
  QStringList byName = {gbk, utf8, js};
  std::sort(byName.begin(), byName.end(), [](const QString& a, const QString& b) {
    const std::string x = text::utf8ToGbk(a.toStdString()), y = text::utf8ToGbk(b.toStdString());
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char c, char d) { return uint8_t(c) < uint8_t(d); });
  });
  QStringList saved;
  QVERIFY(!button("upload")->isEnabled());
  QVERIFY(s.whileOpen(
      ed, [&] { s.w().command(gui::Command::searchConfig)->trigger(); },
      [&] {
        QCOMPARE(ed->windowTitle(), QStringLiteral("搜索配置"));
        QCOMPARE(list->columnWidth(0), 200);
        // No selection file: every website, ticked, in pack order.
        QCOMPARE(editorRows(ed), QStringList({gbk + '+', utf8 + '+', js + '+'}));
        QCOMPARE(list->model()->index(1, 1).data().toString(), q(s.sites->baseUrl(SiteKind::utf8)));
        button("invert")->click();
        // A tick set in the list, then the ticked rows first.
        list->model()->setData(list->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
        button("byEnabled")->click();
        QCOMPARE(editorRows(ed), QStringList({js + '+', gbk + '-', utf8 + '-'}));
        // Header clicks: descending first, then ascending, either column.
        Q_EMIT list->header()->sectionClicked(0);
        QCOMPARE(editorRows(ed)[0].chopped(1), byName.last());
        Q_EMIT list->header()->sectionClicked(0);
        QCOMPARE(editorRows(ed)[0].chopped(1), byName.first());
        Q_EMIT list->header()->sectionClicked(1);  // addresses 127.0.0.1 < .2 < .3, descending
        QCOMPARE(editorRows(ed), QStringList({ticked(js, true), ticked(utf8, false), ticked(gbk, false)}));
        // A drag of the last row onto the first moves it before the first.
        QMimeData mime;
        mime.setData(QString::fromLatin1(gui::SearchSetModel::kMimeType), "2");
        const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        QCOMPARE(editorRows(ed), QStringList({ticked(gbk, false), ticked(js, true), ticked(utf8, false)}));
        // Find by address; Enter in the box does it.
        auto* findText = ed->findChild<QLineEdit*>(QStringLiteral("findText"));
        findText->setText(QStringLiteral("127.0.0.2"));
        QTest::keyClick(findText, Qt::Key_Return);
        QCOMPARE(list->currentIndex().row(), 2);
        QCOMPARE(ed->focusWidget(), list);
        ed->findChild<QCheckBox*>(QStringLiteral("selectAll"))->setChecked(true);
        QCOMPARE(editorRows(ed), QStringList({ticked(gbk, true), ticked(js, true), ticked(utf8, true)}));
        list->model()->setData(list->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        shot(ed, "h4-search-rule-editor.png");
        rules::searchlistdirty = false;
        button("save")->click();
        QCOMPARE(s.modal->messages, QStringList({QStringLiteral("搜索配置保存成功！")}));
        saved = editorRows(ed);
        // An unsaved change is gone at the next showing.
        button("invert")->click();
      }));
  QVERIFY(rules::searchlistdirty);
  QCOMPARE(s.f.folder().read("db/searchset.dat"), std::string("bimo,0\r\nqingdeng,1\r\nyunyue,1\r\n"));
  QVERIFY(s.whileOpen(
      s.dialog, [&] { s.w().command(gui::Command::newBookBar)->trigger(); },
      [&] {
        // The add-book dialog's "搜索配置" opens the same window.
        QVERIFY(s.whileOpen(
            ed, [&] { s.field<QPushButton>("searchConfig")->click(); },
            [&] { QCOMPARE(editorRows(ed), saved); }));
      }));
}

void SearchTest::ruleEditorExchangesTheSelectionWithTheService() {
  SearchSetup s;
  gui::SearchSetDialog* ed = s.editor;
  auto* list = ed->findChild<gui::SearchSetView*>(QStringLiteral("sslv"));
  auto button = [&](const char* name) { return ed->findChild<QPushButton*>(QString::fromLatin1(name)); };
  account::Account reader, wrong;
  reader.login(kUser, kPassword);
  wrong.login(kUser, "x");
  const account::Account* who = nullptr;
  int checks = 0, refused = 0;
  ed->setAccount({[&] {
                    ++checks;
                    return who;
                  },
                  [&] { ++refused; }});
  QVERIFY(button("upload")->isEnabled());
  QVERIFY(s.whileOpen(
      ed, [&] { s.w().command(gui::Command::searchConfig)->trigger(); },
      [&] {
        // Nobody logged in after the login dialog: nothing happens.
        button("upload")->click();
        button("download")->click();
        QCOMPARE(checks, 2);
        QVERIFY(s.modal->messages.isEmpty());
        // The list as shown is sent, saved or not.
        who = &reader;
        button("invert")->click();
        list->model()->setData(list->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
        button("upload")->click();
        QCOMPARE(s.modal->messages, QStringList({QStringLiteral("上传成功!")}));
        who = &wrong;
        button("upload")->click();
        QCOMPARE(refused, 1);
        QCOMPARE(s.modal->messages.size(), 1);
        // The download writes the file and lists it again.
        who = &reader;
        ed->findChild<QCheckBox*>(QStringLiteral("selectAll"))->setChecked(true);
        button("download")->click();
        QCOMPARE(s.modal->messages.last(), QStringLiteral("下载成功!"));
        QCOMPARE(s.f.folder().read("db/searchset.dat"), std::string("bimo,0\r\nyunyue,1\r\nqingdeng,0\r\n"));
        QCOMPARE(editorRows(ed), QStringList({siteName(SiteKind::gbk) + '-', siteName(SiteKind::utf8) + '+',
                                              siteName(SiteKind::js) + '-'}));
        // A failed request leaves file and list as they were.
        s.server.stop();
        button("invert")->click();
        button("download")->click();
        QCOMPARE(s.modal->messages.last(), QStringLiteral("操作失败!"));
        button("upload")->click();
        QCOMPARE(s.modal->messages.last(), QStringLiteral("上传失败!"));
        QCOMPARE(s.f.folder().read("db/searchset.dat"), std::string("bimo,0\r\nyunyue,1\r\nqingdeng,0\r\n"));
        QCOMPARE(editorRows(ed), QStringList({siteName(SiteKind::gbk) + '+', siteName(SiteKind::utf8) + '-',
                                              siteName(SiteKind::js) + '+'}));
      }));
}

TML_GUI_TEST_MAIN(SearchTest)
#include "search_test.moc"
