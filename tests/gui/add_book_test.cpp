/*
 * Drives the add-book dialog end to end through the main window. Each test builds an AddBookSetup,
 * which seeds two categories and two books, starts the window, installs the reader, the dialog and
 * search, and records every bookAdded announcement. A test then triggers a menu, toolbar,
 * reader-page or quick-search command and uses whileOpen to run checks while the dialog is modal,
 * reaching its widgets by object name. After the dialog closes, the test reads the library
 * database, the shelf nodes and the recorded announcements to see what confirming stored or left
 * alone.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <functional>

#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/bookshelf_view.h"
#include "reader/chapter_reader.h"
#include "reader/reader_install.h"
#include "search/add_book_dialog.h"
#include "search/add_book_install.h"
#include "search/search_install.h"
#include "support/gui_fixture.h"

using namespace tml;

namespace {

// Two categories ("都市" second, so that a preset is visible), a book in
// "都市" marked "不再更新" and one that is updated, and the dialog installed
// with the reader whose page commands open it.
struct AddBookSetup {
  test::GuiFixture f;
  // Ids returned by the fixture; they stay 0 until the constructor fills them in.
  library::Id xuanhuan = 0, dushi = 0, stopped = 0, updated = 0;
  gui::ReaderFeatures reader;
  gui::AddBookDialog* dialog = nullptr;
  // One entry per bookAdded signal: the announced id and the address read from its shelf node at
  // that moment. This is what the tests check to see that a download started.
  std::vector<std::pair<library::Id, QString>> downloads;

  // All database writes happen before f.start(), so the window loads the finished library. The
  // dialog is installed after the reader because installAddBook takes the reader.
  AddBookSetup() {
    xuanhuan = f.category("玄幻");
    dushi = f.category("都市");
    stopped = f.book(dushi, "旧城记", "老周", "http://a.test/old/");
    // The last argument 1 is the downtype that propertiesShowTheBookAndKeepItsCategory later reads
    // back as a ticked "downt" box. A failed write aborts the run instead of letting every test
    // start from wrong data.
    if (!f.db().updateBook(stopped, dushi, "旧城记", "老周", "http://a.test/old/", 1))
      qFatal("cannot mark a book");
    // Empty author; it is later checked as an empty "authorn" field when the book's properties
    // open.
    updated = f.book(dushi, "新城记", "", "http://a.test/new/");
    f.start();
    reader = gui::installReader(w(), w().panes());
    dialog = gui::installAddBook(w(), w().panes().bookshelf, reader.reader);
    // Search is wired to the same dialog, which is how the quickSearch command reaches it.
    gui::installSearch(w(), dialog);
    // A book added is announced; the download feature starts its download.
    QObject::connect(&w().events(), &gui::ShellEvents::bookAdded, dialog,
                     [this](qint64 id) { downloads.emplace_back(id, shelf()->getbn(id)->item.muluurl); });
  }
  gui::MainWindow& w() { return f.window(); }
  gui::BookshelfController* shelf() { return w().panes().bookshelf; }
  template <class T>
  T* field(const char* name) {
    // Looks up a dialog child by object name and type. It gives null when nothing matches, so a
    // misspelt name fails at the first use of the pointer.
    return dialog->findChild<T*>(QString::fromLatin1(name));
  }
  QLineEdit* line(const char* name) { return field<QLineEdit>(name); }
  // The selection is what the newBook and bookProperties commands act on.
  void select(library::Id bookId) { w().panes().bookshelf->view()->selectNode(shelf()->getbn(bookId)); }
  void selectCategory(int row) {
    // The row indexes the root's children in shelf order: 0 is 玄幻 and 1 is 都市. The row is not
    // range-checked.
    w().panes().bookshelf->view()->selectNode(
        shelf()->model()->root()->children[static_cast<size_t>(row)].get());
  }
  // value() assumes the query succeeded. The tests index the result, so they rely on the order it
  // returns.
  std::vector<library::Book> books(library::Id typeId) { return f.db().booksOfCategory(typeId).value(); }

  // Runs trigger; while the dialog is open, act runs once on it. Returns
  // whether the dialog opened; stayedOpen tells whether act left it open.
  bool whileOpen(const std::function<void()>& trigger, const std::function<void()>& act,
                 bool* stayedOpen = nullptr) {
    // The responder is called for each modal widget that opens while trigger runs, so trigger does
    // not block on the modal loop.
    test::ModalResponder responder;
    bool opened = false;
    responder.onDialog = [&](QWidget* modal) {
      // Any other modal, or a second opening of the dialog, is closed at once so act runs only
      // once.
      if (modal != dialog || opened) {
        modal->close();
        return;
      }
      opened = true;
      act();
      // This is read before the forced close, so stayedOpen reports what act did and not what the
      // cleanup did.
      if (stayedOpen) *stayedOpen = dialog->isVisible();
      // Closing ends the modal loop, which lets trigger return.
      if (dialog->isVisible()) dialog->close();
    };
    trigger();
    // This is false when the dialog never showed, as with an empty quick-search box.
    return opened;
  }
};

}  // namespace

class AddBookTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void newModeAddsTheBookAndStartsItsDownload();
  void confirmNeedsNameAndAddress();
  void propertiesShowTheBookAndKeepItsCategory();
  void pageCommandAndQuickSearchFillTheFields();
  void newbookWithAnAddressKeepsEarlierResults();
  void everyOpeningFocusesTheNameAndEnterConfirms();
};

void AddBookTest::newModeAddsTheBookAndStartsItsDownload() {
  AddBookSetup s;
  // The dialog must be registered in the window's AddBook slot.
  QCOMPARE(s.w().registeredDialog(gui::DialogSlot::AddBook), s.dialog);
  QVERIFY(s.w().command(QStringLiteral("newBook"))->isEnabled());
  std::vector<QUrl> opened;
  // Captures URLs handed to the browser instead of launching it; the capture lasts until the scope
  // ends with the test.
  test::BrowserOpenerScope opener([&](const QUrl& u) { opened.push_back(u); });
  // Starts true, so the !stayed check passes only if act ran and confirming closed the dialog.
  bool stayed = true;
  // The bookshelf menu presets the selected book's category.
  s.select(s.updated);
  QVERIFY(s.whileOpen([&] { s.w().command(QStringLiteral("newBook"))->trigger(); },
                      [&] {
                        QCOMPARE(s.dialog->windowTitle(), QStringLiteral("新增小说"));
                        QCOMPARE(s.field<QPushButton>("dob")->text(), QStringLiteral("确认添加"));
                        // New mode hides the downtype box, which properties mode shows.
                        QVERIFY(s.field<QCheckBox>("downt")->isHidden());
                        QVERIFY(s.field<QPushButton>("sbb")->isEnabled());
                        QVERIFY(s.field<QPushButton>("searchConfig")->isEnabled());
                        QCOMPARE(s.field<QComboBox>("bookt")->currentText(), QStringLiteral("都市"));
                        // Only the two seeded categories are offered.
                        QCOMPARE(s.field<QComboBox>("bookt")->count(), 2);
                        // Only web addresses are opened.
                        s.line("bookm")->setText(QStringLiteral("file:///etc/passwd"));
                        s.field<QToolButton>("openurl")->click();
                        // The leading space is trimmed before the address is opened and before it
                        // is stored.
                        s.line("bookm")->setText(QStringLiteral(" http://a.test/star/"));
                        s.field<QToolButton>("openurl")->click();
                        s.line("bookn")->setText(QStringLiteral("星海行"));
                        // Index 0 is 玄幻, which overrides the preset, so the book must land in the
                        // other category. The author field is never filled.
                        s.field<QComboBox>("bookt")->setCurrentIndex(0);
                        s.field<QPushButton>("dob")->click();
                      },
                      &stayed));
  QVERIFY(!stayed);
  QCOMPARE(opened.size(), size_t(1));
  QCOMPARE(opened[0], QUrl(QStringLiteral("http://a.test/star/")));
  // Added with an empty author and the address trimmed; its download started.
  const auto added = s.books(s.xuanhuan);
  QCOMPARE(added.size(), size_t(1));
  QCOMPARE(added[0].bookName, std::string("星海行"));
  QCOMPARE(added[0].authorName, std::string());
  QCOMPARE(added[0].muluUrl, std::string("http://a.test/star/"));
  // Exactly one announcement, for the new book's id.
  QCOMPARE(s.downloads.size(), size_t(1));
  QCOMPARE(s.downloads[0].first, added[0].bookId);
  // The shelf node also sits under 玄幻, not only the database row.
  QCOMPARE(s.shelf()->getbn(added[0].bookId)->parent->item.name, QStringLiteral("玄幻"));

  // With a category selected, the menu's "新增小说" presets it; the
  // toolbar's opens with the first category.
  s.selectCategory(1);
  QVERIFY(s.whileOpen([&] { s.w().command(QStringLiteral("newBook"))->trigger(); },
                      [&] { QCOMPARE(s.field<QComboBox>("bookt")->currentText(), QStringLiteral("都市")); }));
  // The toolbar command ignores the selected category and starts on the combo's first entry.
  QVERIFY(s.whileOpen([&] { s.w().command(QStringLiteral("newBookBar"))->trigger(); },
                      [&] { QCOMPARE(s.field<QComboBox>("bookt")->currentText(), QStringLiteral("玄幻")); }));
}

void AddBookTest::confirmNeedsNameAndAddress() {
  struct Case {
    const char *name, *url;
  } cases[] = {{"星海行", "   "}, {"  ", "http://a.test/b/"}, {"", "http://a.test/b/"}};
  AddBookSetup s;
  for (const auto& c : cases) {
    // Starts false, so a case fails unless confirming left the dialog visible.
    bool stayed = false;
    QVERIFY(s.whileOpen([&] { s.w().command(QStringLiteral("newBook"))->trigger(); },
                        [&] {
                          s.line("bookn")->setText(QString::fromUtf8(c.name));
                          s.line("bookm")->setText(QString::fromUtf8(c.url));
                          s.field<QPushButton>("dob")->click();
                        },
                        &stayed));
    QVERIFY2(stayed, c.url);
    QVERIFY(s.books(s.xuanhuan).empty());
    // The two seeded books in 都市 are untouched after each case.
    QCOMPARE(s.books(s.dushi).size(), size_t(2));
    QVERIFY(s.downloads.empty());
  }
}

void AddBookTest::propertiesShowTheBookAndKeepItsCategory() {
  AddBookSetup s;
  bool stayed = true;
  s.select(s.stopped);
  QVERIFY(s.whileOpen([&] { s.w().command(QStringLiteral("bookProperties"))->trigger(); },
                      [&] {
                        QCOMPARE(s.dialog->windowTitle(), QStringLiteral("小说属性"));
                        QCOMPARE(s.field<QPushButton>("dob")->text(), QStringLiteral("确认修改"));
                        QVERIFY(s.field<QCheckBox>("downt")->isVisible());
                        // Ticked because the setup stored downtype 1 for this book.
                        QVERIFY(s.field<QCheckBox>("downt")->isChecked());
                        QVERIFY(s.field<QCheckBox>("zhunqs")->isChecked());
                        QCOMPARE(s.line("bookn")->text(), QStringLiteral("旧城记"));
                        QCOMPARE(s.line("authorn")->text(), QStringLiteral("老周"));
                        QCOMPARE(s.line("bookm")->text(), QStringLiteral("http://a.test/old/"));
                        QCOMPARE(s.field<QComboBox>("bookt")->currentText(), QStringLiteral("都市"));
                        // Confirming with no change must keep the book in 都市 instead of moving it
                        // to the combo's first entry.
                        s.field<QPushButton>("dob")->click();
                      },
                      &stayed));
  QVERIFY(!stayed);
  auto books = s.books(s.dushi);
  QCOMPARE(books.size(), size_t(2));
  QCOMPARE(books[0].bookId, s.stopped);
  // The downtype survives the unchanged confirm.
  QCOMPARE(books[0].downType, 1);
  QVERIFY(s.books(s.xuanhuan).empty());
  // Editing announces no bookAdded, so no download starts.
  QVERIFY(s.downloads.empty());

  // Right after a stopped book, an updated one shows the mark unticked; the
  // toolbar's command opens it too. Ticking it stores downtype 1.
  s.select(s.updated);
  QVERIFY(s.whileOpen([&] { s.w().command(QStringLiteral("bookPropertiesBar"))->trigger(); },
                      [&] {
                        QVERIFY(!s.field<QCheckBox>("downt")->isChecked());
                        // The empty author stays empty instead of keeping 老周 from the previous
                        // opening.
                        QCOMPARE(s.line("authorn")->text(), QString());
                        s.field<QCheckBox>("downt")->setChecked(true);
                        s.line("bookn")->setText(QStringLiteral("新城记（修订）"));
                        s.field<QPushButton>("dob")->click();
                      },
                      &stayed));
  QVERIFY(!stayed);
  books = s.books(s.dushi);
  QCOMPARE(books[1].bookName, std::string("新城记（修订）"));
  QCOMPARE(books[1].downType, 1);
  // The shelf label follows the rename. This book has no chapters, so no unread count is appended.
  QCOMPARE(s.shelf()->getbn(s.updated)->text, QStringLiteral("新城记（修订）"));
}

void AddBookTest::pageCommandAndQuickSearchFillTheFields() {
  AddBookSetup s;
  struct Case {
    std::function<void()> trigger;
    // The values the dialog's fields must show for each case.
    const char *name, *author, *url, *category;
    bool exact;
    const char* searchType;
  } cases[] = {
      {[&] {
         // The page action carries [key/value] pairs after "about:blank?", and act/addbook selects
         // this dialog. Here yange/1 shows as a ticked "zhunqs", and the given name makes the
         // search type 书名.
         s.reader.reader->urlactdo(
             QStringLiteral("about:blank?[act/addbook][bookname/星海行][authorname/某人][yange/1]"
                            "[bookurl/http://a.test/b/][booktype/都市]"));
       },
       "星海行", "某人", "http://a.test/b/", "都市", true, "书名"},
      // No address: the search type follows what was given.
      {[&] {
         // With only an author and yange/0, the exact box is unticked, the category falls back to
         // the first one and the search type becomes 作者.
         s.reader.reader->urlactdo(QStringLiteral("about:blank?[act/addbook][authorname/某人][yange/0]"));
       },
       "", "某人", "", "玄幻", false, "作者"},
      {[&] {
         // Quick search copies the skey text into the name field and leaves the other fields
         // empty.
         s.w().findChild<QLineEdit*>(QStringLiteral("skey"))->setText(QStringLiteral("星海行"));
         s.w().command(QStringLiteral("quickSearch"))->trigger();
       },
       "星海行", "", "", "玄幻", false, "书名"},
  };
  for (const auto& c : cases) {
    // Each case opens the dialog anew, so values from the previous case must not remain.
    QVERIFY(s.whileOpen(c.trigger, [&] {
      QCOMPARE(s.line("bookn")->text(), QString::fromUtf8(c.name));
      QCOMPARE(s.line("authorn")->text(), QString::fromUtf8(c.author));
      QCOMPARE(s.line("bookm")->text(), QString::fromUtf8(c.url));
      QCOMPARE(s.field<QComboBox>("bookt")->currentText(), QString::fromUtf8(c.category));
      QCOMPARE(s.field<QCheckBox>("zhunqs")->isChecked(), c.exact);
      QCOMPARE(s.field<QComboBox>("sbt")->currentText(), QString::fromUtf8(c.searchType));
    }));
  }
  // An empty quick-search box opens nothing.
  s.w().findChild<QLineEdit*>(QStringLiteral("skey"))->clear();
  // Nothing opens, so whileOpen returns false and the empty act never runs.
  QVERIFY(!s.whileOpen([&] { s.w().command(QStringLiteral("quickSearch"))->trigger(); }, [] {}));
}

void AddBookTest::newbookWithAnAddressKeepsEarlierResults() {
  AddBookSetup s;
  // As the double click below reads them, the first, third and fifth values are the name, the
  // author and the address.
  s.dialog->appendResult({QStringLiteral("星海行"), QStringLiteral("甲站"), QStringLiteral("某人"),
                          QStringLiteral("第九章"), QStringLiteral("http://a.test/s1/")});
  s.dialog->appendResult({QStringLiteral("星海"), QStringLiteral("乙站"), QStringLiteral("别人"),
                          QStringLiteral("第一章"), QStringLiteral("http://b.test/s2/")});
  QVERIFY(s.whileOpen(
      [&] {
        s.reader.reader->urlactdo(
            QStringLiteral("about:blank?[act/addbook][bookname/星海行][bookurl/http://a.test/b/]"));
      },
      [&] {
        auto* srlv = s.field<QTableWidget>("srlv");
        // Opening from a page command that has an address keeps the two results added before.
        QCOMPARE(srlv->rowCount(), 2);
        QCOMPARE(srlv->columnCount(), 5);
        QCOMPARE(srlv->columnWidth(3), 130);
        // A double click takes the row's name, author and address.
        Q_EMIT srlv->cellDoubleClicked(1, 0);
        QCOMPARE(s.line("bookn")->text(), QStringLiteral("星海"));
        QCOMPARE(s.line("authorn")->text(), QStringLiteral("别人"));
        QCOMPARE(s.line("bookm")->text(), QStringLiteral("http://b.test/s2/"));
      }));
}

void AddBookTest::everyOpeningFocusesTheNameAndEnterConfirms() {
  AddBookSetup s;
  // The toolbar command opens the dialog in new mode each time.
  auto open = [&] { s.w().command(QStringLiteral("newBookBar"))->trigger(); };
  // The first time the user leaves by "取消", which had the focus then.
  QVERIFY(s.whileOpen(open, [&] {
    auto* cancel = s.field<QPushButton>("cancel");
    // Focus is moved away from the name field so that the next opening shows the dialog resets
    // focus itself.
    cancel->setFocus();
    QCOMPARE(s.dialog->focusWidget(), cancel);
    cancel->click();
  }));
  bool stayed = false;
  QVERIFY(s.whileOpen(
      open,
      [&] {
        // Typing goes into the name field.
        QCOMPARE(s.dialog->focusWidget(), s.line("bookn"));
        // keyClicks goes to whatever has focus, so the text appearing in bookn proves the focus is
        // there.
        QTest::keyClicks(s.dialog->focusWidget(), QStringLiteral("Xinghai"));
        QCOMPARE(s.line("bookn")->text(), QStringLiteral("Xinghai"));
        // Enter without an address confirms nothing.
        QTest::keyClick(s.dialog->focusWidget(), Qt::Key_Return);
        // Return on an incomplete form leaves the dialog open, as the confirm button does.
        QVERIFY(s.dialog->isVisible());
        QVERIFY(s.books(s.xuanhuan).empty());
        s.line("bookm")->setText(QStringLiteral("http://a.test/star/"));
        // With the address filled in, Return from the name field confirms and closes the dialog.
        QTest::keyClick(s.dialog->focusWidget(), Qt::Key_Return);
      },
      &stayed));
  QVERIFY(!stayed);
  const auto added = s.books(s.xuanhuan);
  QCOMPARE(added.size(), size_t(1));
  QCOMPARE(QString::fromStdString(added[0].bookName), QStringLiteral("Xinghai"));
}

TML_GUI_TEST_MAIN(AddBookTest)
#include "add_book_test.moc"
