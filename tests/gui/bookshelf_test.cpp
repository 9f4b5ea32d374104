/*
 * Tests the bookshelf tree. Each test seeds categories, books, chapters and book folders through
 * GuiFixture, starts the window, then drives BookshelfController directly or through commands, the
 * view's Delete key and simulated drag-and-drop. Results are read back from shelf nodes (label
 * with unread count, bold, updating), from model roles, from the library database and from the
 * book folders on disk. ModalResponder answers and records the message boxes and dialogs the
 * controller raises, so tests check both the wording shown and the yes or no path taken.
 * ShellEvents signals are spied on to confirm that adding, changing and deleting books are
 * announced.
 */
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "library/book_files.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/bookshelf_view.h"
#include "library/category_dialog.h"
#include "support/gui_fixture.h"

using namespace tml;
using gui::ShelfNode;

namespace {

// Labels of a node's direct children in tree order, including any unread-count suffix such as
// "(1)".
QStringList childTexts(const ShelfNode* n) {
  QStringList out;
  for (const auto& c : n->children) out << c->text;
  return out;
}

// Sends a drop of s onto t the way a finished drag delivers it; returns
// whether the view accepted it.
bool drop(gui::BookshelfView* view, ShelfNode* s, ShelfNode* t) {
  // Sends enter, move and drop in that order. The result needs both the move and the drop
  // accepted, so a refusal at either stage makes it false.
  auto* model = view->shelfModel();
  const QModelIndex target = model->indexOf(t);
  // Scrolling first keeps the target's visual rect, and so the drop point, inside the viewport.
  view->scrollTo(target);
  const QPoint pos = view->visualRect(target).center();
  QMimeData mime;
  // The payload is the model's own encoding of the dragged node under its MIME type, as a drag
  // started in the view would carry.
  mime.setData(QString::fromLatin1(gui::BookshelfModel::kMimeType), model->encode(s));
  // The enter makes the view the drag's target, as a real drag does.
  QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &enter);
  QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  const bool allowed = move.isAccepted();
  QDropEvent dropEvent(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &dropEvent);
  return allowed && dropEvent.isAccepted();
}

}  // namespace

class BookshelfTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void drawsTheLibraryWithUnreadCounts();
  void categoriesAddRenameAndRefuseDuplicates();
  void editCategoryNeedsACategory();
  void newBookCreatesItsCategoryAndIsAnnounced();
  void deletingTheOpenBookReturnsToTheShelf();
  void deletingACategoryAsksOnceAndRemovesEverything();
  void categoryMovesRenumberPaix();
  void dragAndDropFollowsTheDropRules();
  void deleteKeyAndNoticesWithoutABook();
  void editingABookAndDeletingOneBeingUpdated();
  void foldersSetAsideAreRemovedAtTheNextStart();
};

void BookshelfTest::drawsTheLibraryWithUnreadCounts() {
  test::GuiFixture f;
  const auto a = f.category("玄幻");
  f.category("都市");
  const auto b1 = f.book(a, "斗破苍穹");
  const auto b2 = f.book(a, "完本书");
  // Three unread chapters, which show as "(3)" after the name and in bold.
  for (int i = 0; i < 3; ++i) f.chapter(b1, "第" + std::to_string(i) + "章");
  const auto read = f.chapter(b2, "终章");
  // b2's only chapter is marked read, so its label has no count and is not bold.
  QVERIFY(f.db().setReadState(b2, read, 1));
  auto& w = f.start();
  auto* shelf = w.panes().bookshelf;
  ShelfNode* root = shelf->model()->root();
  QCOMPARE(root->text, QStringLiteral("我的书架"));
  QCOMPARE(childTexts(root), (QStringList{QStringLiteral("玄幻"), QStringLiteral("都市")}));
  QVERIFY(w.panes().bookshelf->view()->isExpanded(shelf->model()->indexOf(root)));
  ShelfNode* n1 = shelf->getbn(b1);
  QCOMPARE(n1->text, QStringLiteral("斗破苍穹(3)"));
  QVERIFY(n1->bold);
  QVERIFY(!n1->updating);
  // Bold is also exposed through FontRole, which is what the view paints.
  QCOMPARE(shelf->model()->data(shelf->model()->indexOf(n1), Qt::FontRole).value<QFont>().bold(), true);
  QCOMPARE(shelf->getbn(b2)->text, QStringLiteral("完本书"));
  QVERIFY(!shelf->getbn(b2)->bold);
  // An unknown id gives null instead of a node.
  QVERIFY(!shelf->getbn(9999));
  QCOMPARE(shelf->getbtn(QStringLiteral("都市"))->item.name, QStringLiteral("都市"));
  // redrawbookx recounts from the library.
  QVERIFY(f.db().setReadStateAll(b1, 1));
  // The same node is updated in place, so n1 is still valid and now shows no count.
  shelf->redrawbookx(b1);
  QCOMPARE(n1->text, QStringLiteral("斗破苍穹"));
  QVERIFY(!n1->bold);
}

void BookshelfTest::categoriesAddRenameAndRefuseDuplicates() {
  test::GuiFixture f;
  f.category("玄幻");
  auto& w = f.start();
  auto* shelf = w.panes().bookshelf;
  test::ModalResponder responder;
  // A duplicate name is refused with a message and a false return, and no node is added.
  QVERIFY(!shelf->newbookt_do(QStringLiteral("玄幻")));
  QCOMPARE(responder.messages.last(), QStringLiteral("分类名称重复!"));
  QCOMPARE(shelf->model()->root()->children.size(), size_t(1));

  // Through the dialog: a blank name does nothing, a new one is added last.
  responder.onDialog = [&](QWidget* d) {
    auto* dialog = qobject_cast<gui::CategoryDialog*>(d);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("新增小说分类"));
    QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("确认添加"));
    dialog->nameBox()->setText(QStringLiteral("   "));
    dialog->confirmButton()->click();
    QVERIFY(dialog->isVisible());
    dialog->nameBox()->setText(QStringLiteral("科幻"));
    dialog->confirmButton()->click();
  };
  w.command(QStringLiteral("newCategory"))->trigger();
  QCOMPARE(childTexts(shelf->model()->root()), (QStringList{QStringLiteral("玄幻"), QStringLiteral("科幻")}));

  // Renaming to its own name succeeds; to another category's name it is refused.
  ShelfNode* scifi = shelf->getbtn(QStringLiteral("科幻"));
  // editbookt_do renames whichever node setEditnode chose.
  shelf->setEditnode(scifi);
  shelf->editbookt_do(QStringLiteral("玄幻"));
  QCOMPARE(responder.messages.last(), QStringLiteral("分类名称与其他分类重复!"));
  QCOMPARE(scifi->text, QStringLiteral("科幻"));
  const int shown = responder.messages.size();
  shelf->editbookt_do(QStringLiteral("科幻"));
  // No new message, so renaming a category to its own name does not count as a duplicate.
  QCOMPARE(responder.messages.size(), shown);
  w.panes().bookshelf->view()->selectNode(scifi);
  responder.onDialog = [&](QWidget* d) {
    auto* dialog = qobject_cast<gui::CategoryDialog*>(d);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("修改小说分类"));
    QCOMPARE(dialog->nameBox()->text(), QStringLiteral("科幻"));
    dialog->nameBox()->setText(QStringLiteral("硬科幻"));
    dialog->confirmButton()->click();
  };
  w.command(QStringLiteral("editCategory"))->trigger();
  QCOMPARE(scifi->text, QStringLiteral("硬科幻"));
  // The new category is also last in the database's list.
  QCOMPARE(f.db().categories()->back().typeName, std::string("硬科幻"));
}

void BookshelfTest::editCategoryNeedsACategory() {
  test::GuiFixture f;
  const auto a = f.category("玄幻");
  const auto b = f.book(a, "书");
  auto& w = f.start();
  test::ModalResponder responder;
  int dialogs = 0;
  responder.onDialog = [&](QWidget* d) {
    ++dialogs;
    d->close();
  };
  // Nothing selected, a book and the root each count as no category: each gives the same notice
  // and no dialog opens.
  w.panes().bookshelf->view()->clearSelection();
  w.command(QStringLiteral("editCategory"))->trigger();
  w.panes().bookshelf->view()->selectNode(w.panes().bookshelf->getbn(b));
  w.command(QStringLiteral("editCategory"))->trigger();
  w.panes().bookshelf->view()->selectNode(w.panes().bookshelf->model()->root());
  w.command(QStringLiteral("editCategory"))->trigger();
  QCOMPARE(responder.messages, QStringList(3, QStringLiteral("当前未选中小说分类!")));
  QCOMPARE(dialogs, 0);
}

void BookshelfTest::newBookCreatesItsCategoryAndIsAnnounced() {
  test::GuiFixture f;
  f.category("玄幻");
  auto& w = f.start();
  auto* shelf = w.panes().bookshelf;
  QSignalSpy added(&w.events(), &gui::ShellEvents::bookAdded);
  // allow skips the duplicate check. The unknown category name 历史 is created and appended after
  // 玄幻.
  QVERIFY(shelf->newbook_do(QStringLiteral("新书"), QStringLiteral("某人"), library::DuplicateCheck::allow,
                            library::DownType::updated, QStringLiteral("http://a.test/1/"),
                            QStringLiteral("历史")));
  QCOMPARE(childTexts(shelf->model()->root()), (QStringList{QStringLiteral("玄幻"), QStringLiteral("历史")}));
  ShelfNode* node = shelf->getbtn(QStringLiteral("历史"))->children.front().get();
  QCOMPARE(node->text, QStringLiteral("新书"));
  // The new book ends up selected.
  QCOMPARE(w.panes().bookshelf->view()->selectedNode(), node);
  QCOMPARE(added.count(), 1);
  // bookAdded carries the node's id.
  QCOMPARE(added.at(0).at(0).toLongLong(), node->item.id);
  // The network shelf's duplicate check skips a book that exists.
  QVERIFY(!shelf->newbook_do(QStringLiteral("新书"), QStringLiteral("某人"), library::DuplicateCheck::refuse,
                             library::DownType::updated, QStringLiteral("http://a.test/1/"),
                             QStringLiteral("玄幻")));
  // The refused add is not announced.
  QCOMPARE(added.count(), 1);
}

void BookshelfTest::deletingTheOpenBookReturnsToTheShelf() {
  test::GuiFixture f;
  const auto a = f.category("玄幻");
  const auto b = f.book(a, "书");
  const auto c = f.chapter(b, "一");
  // A text file and an image subfolder in the book's folder, both expected to go with the book.
  f.folder().write("book/" + std::to_string(b) + "/" + std::to_string(c) + ".txt", "text");
  f.folder().write("book/" + std::to_string(b) + "/" + std::to_string(c) + "/1.jpg", "img");
  auto& w = f.start();
  ShelfNode* node = w.panes().bookshelf->getbn(b);
  // Opening the book as current means deleting it has to close its tab.
  w.setCurrentBook(b, node->item.name, node);
  w.topbpClick(4);
  QVERIFY(w.tabButton(4)->isVisible());
  QCOMPARE(w.tabButton(4)->text(), QStringLiteral("书"));
  QCOMPARE(w.tabButton(4)->width(), 7 * 2 + 24);
  test::ModalResponder responder;
  // The first answer is no, so the book and its node stay.
  responder.answers = {false};
  w.panes().bookshelf->delebook(node, false);
  QCOMPARE(responder.messages, QStringList{QStringLiteral("确认要删除当前小说？")});
  QVERIFY(w.panes().bookshelf->getbn(b));
  responder.answers = {true};
  w.panes().bookshelf->delebook(node, false);
  QVERIFY(!w.panes().bookshelf->getbn(b));
  // The window falls back to pane 1, and the book's tab is hidden.
  QCOMPARE(w.activepane(), 1);
  QVERIFY(!w.tabButton(4)->isVisible());
  QVERIFY(!w.currentBook().isOpen());
  QVERIFY(!f.db().book(b)->has_value());
  QVERIFY(f.db().shownChapters(b, library::ChapterOrder::Paix)->empty());
  // The folder is gone from its place at once and removed beside the window.
  QVERIFY(!std::filesystem::exists(f.folder().path() / "book" / std::to_string(b)));
  // Removal runs in the background, so this wait must come before the aside-folder check.
  w.panes().bookshelf->waitForFolderRemoval();
  QVERIFY(library::asideBookFolders(w.paths()).empty());
}

void BookshelfTest::foldersSetAsideAreRemovedAtTheNextStart() {
  test::GuiFixture f;
  const auto b = f.book(f.category("玄幻"), "书");
  const std::string kept = "book/" + std::to_string(b) + "/1.txt";
  f.folder().write(kept, "text");
  // What a run that ended while removing a deleted book left behind.
  f.folder().write("book/77.deleted.1/1.txt", "text");
  f.folder().write("book/77.deleted.1/1/1.jpg", "img");
  auto& w = f.start();
  w.panes().bookshelf->waitForFolderRemoval();
  QVERIFY(library::asideBookFolders(w.paths()).empty());
  // The live book's folder is kept; only the folder left aside is removed.
  QCOMPARE(f.folder().read(kept), std::string("text"));
  QVERIFY(!std::filesystem::exists(f.folder().path() / "book/77.deleted.1"));
}

void BookshelfTest::deletingACategoryAsksOnceAndRemovesEverything() {
  test::GuiFixture f;
  const auto a = f.category("玄幻");
  const auto keep = f.category("都市");
  std::vector<library::Id> books;
  for (const char* n : {"一", "二", "三"}) {
    books.push_back(f.book(a, n));
    f.folder().write("book/" + std::to_string(books.back()) + "/1.txt", "x");
  }
  const auto other = f.book(keep, "留下");
  auto& w = f.start();
  w.panes().bookshelf->view()->selectNode(w.panes().bookshelf->getbtn(QStringLiteral("玄幻")));
  test::ModalResponder responder;
  // One yes covers the whole category: a single question is asked, not one per book.
  responder.answers = {true};
  QSignalSpy deleted(&w.events(), &gui::ShellEvents::bookDeleted);
  w.command(QStringLiteral("deleteCategory"))->trigger();
  QCOMPARE(responder.messages,
           QStringList{QStringLiteral("确实要删除当前分类？删除的同时将删除分类下所有小说！")});
  // bookDeleted fires once for each of the three books.
  QCOMPARE(deleted.count(), 3);
  QCOMPARE(childTexts(w.panes().bookshelf->model()->root()), QStringList{QStringLiteral("都市")});
  for (auto id : books) {
    QVERIFY(!f.db().book(id)->has_value());
    QVERIFY(!std::filesystem::exists(f.folder().path() / "book" / std::to_string(id)));
  }
  QVERIFY(f.db().book(other)->has_value());
  QCOMPARE(f.db().categories()->size(), size_t(1));
}

void BookshelfTest::categoryMovesRenumberPaix() {
  test::GuiFixture f;
  const auto a = f.category("A");
  const auto b = f.category("B");
  f.category("X");
  f.category("Y");
  const auto c = f.category("C");
  // Leave a gap: A 1, B 2, C 5.
  for (const char* gone : {"X", "Y"}) QVERIFY(f.db().deleteCategory(*f.db().categoryIdByName(gone).value()));
  auto& w = f.start();
  auto* shelf = w.panes().bookshelf;
  // Moving A onto C puts A just before C. Starting from A 1, B 2, C 5, B moves down to 1, A takes
  // 4 (one below C) and C keeps 5.
  shelf->booktreemove(shelf->getbtn(QStringLiteral("A")), shelf->getbtn(QStringLiteral("C")));
  QCOMPARE(childTexts(shelf->model()->root()), (QStringList{"B", "A", "C"}));
  QCOMPARE(f.db().categoryPaix(b)->value(), 1);
  QCOMPARE(f.db().categoryPaix(a)->value(), 4);
  QCOMPARE(f.db().categoryPaix(c)->value(), 5);
}

void BookshelfTest::dragAndDropFollowsTheDropRules() {
  test::GuiFixture f;
  const auto a = f.category("A");
  const auto b = f.category("B");
  const auto x = f.book(a, "X");
  const auto y = f.book(a, "Y");
  const auto z = f.book(b, "Z");
  f.chapter(y, "一");
  auto& w = f.start();
  auto* shelf = w.panes().bookshelf;
  auto* view = w.panes().bookshelf->view();
  // Expanding makes every book row visible, so drop can find its rect.
  view->expandAll();
  ShelfNode* catA = shelf->getbtn(QStringLiteral("A"));
  ShelfNode* catB = shelf->getbtn(QStringLiteral("B"));

  QVERIFY(!drop(view, shelf->getbn(x), catA));                    // onto its own category
  QVERIFY(!drop(view, catA, shelf->getbn(z)));                    // a category onto a book
  QVERIFY(!drop(view, shelf->getbn(x), shelf->getbn(x)));         // onto itself
  QVERIFY(!drop(view, shelf->getbn(x), shelf->model()->root()));  // onto the root
  // The refused drops leave A unchanged; Y's "(1)" is its unread chapter.
  QCOMPARE(childTexts(catA), (QStringList{"X", "Y(1)"}));

  // A book onto another category goes to its end with a new largest paix.
  QVERIFY(drop(view, shelf->getbn(y), catB));
  QCOMPARE(childTexts(catB), (QStringList{"Z", "Y(1)"}));
  // The moved node keeps its unread count and bold state.
  QVERIFY(shelf->getbn(y)->bold);
  QCOMPARE(f.db().book(y)->value().typeId, b);
  // The moved book's paix is now larger than every other in B, which puts it last.
  QVERIFY(f.db().bookPaix(y)->value() > f.db().bookPaix(z)->value());
  // A book onto a book lands just before it, in its category.
  QVERIFY(drop(view, shelf->getbn(x), shelf->getbn(z)));
  QCOMPARE(childTexts(catA), QStringList{});
  QCOMPARE(childTexts(catB), (QStringList{"X", "Z", "Y(1)"}));
  QCOMPARE(f.db().book(x)->value().typeId, b);
  // A category onto a category.
  QVERIFY(drop(view, catB, catA));
  // A dragged category also lands before its target: dropping B on A gives B, A.
  QCOMPARE(childTexts(shelf->model()->root()), (QStringList{"B", "A"}));
}

void BookshelfTest::deleteKeyAndNoticesWithoutABook() {
  test::GuiFixture f;
  const auto a = f.category("A");
  const auto x = f.book(a, "X");
  auto& w = f.start();
  auto* view = w.panes().bookshelf->view();
  test::ModalResponder responder;
  // Answers are used in order. The root press only shows a notice, so the category press gets no
  // and the book press gets yes.
  responder.answers = {false, true};
  view->setFocus();
  view->selectNode(w.panes().bookshelf->model()->root());
  QTest::keyClick(view, Qt::Key_Delete);
  view->selectNode(w.panes().bookshelf->getbtn(QStringLiteral("A")));
  QTest::keyClick(view, Qt::Key_Delete);  // answered no
  view->selectNode(w.panes().bookshelf->getbn(x));
  QTest::keyClick(view, Qt::Key_Delete);  // answered yes
  QVERIFY(!w.panes().bookshelf->getbn(x));
  // Both calls give the no-book notice: one with no node, the other on a category.
  w.panes().bookshelf->bookshuxing(nullptr);
  w.panes().bookshelf->bookviewurl(w.panes().bookshelf->getbtn(QStringLiteral("A")));
  QCOMPARE(responder.messages,
           (QStringList{QStringLiteral("当前未选中小说分类!"),
                        QStringLiteral("确实要删除当前分类？删除的同时将删除分类下所有小说！"),
                        QStringLiteral("确认要删除当前小说？"), QStringLiteral("当前没有选中小说!"),
                        QStringLiteral("当前没有选中小说!")}));
}

void BookshelfTest::editingABookAndDeletingOneBeingUpdated() {
  test::GuiFixture f;
  const auto a = f.category("A");
  const auto b = f.category("B");
  const auto x = f.book(a, "X");
  f.book(b, "W");
  f.chapter(x, "一");
  auto& w = f.start();
  auto* shelf = w.panes().bookshelf;
  ShelfNode* node = shelf->getbn(x);
  QSignalSpy changed(&w.events(), &gui::ShellEvents::bookChanged);
  shelf->setEditnode(node);
  // Name, author, downtype 1, address and target category by name. The book moves to the end of B.
  shelf->editbook_do(QStringLiteral("新名"), QStringLiteral("新作者"), 1, QStringLiteral("http://b.test/"),
                     QStringLiteral("B"));
  QCOMPARE(childTexts(shelf->getbtn(QStringLiteral("B"))), (QStringList{"W", "新名(1)"}));
  QVERIFY(node->bold);
  const auto stored = f.db().book(x)->value();
  QCOMPARE(stored.bookName, std::string("新名"));
  QCOMPARE(stored.authorName, std::string("新作者"));
  QCOMPARE(stored.muluUrl, std::string("http://b.test/"));
  QCOMPARE(stored.downType, 1);
  QCOMPARE(stored.typeId, b);
  // A single bookChanged, carrying the edited book's id.
  QCOMPARE(changed.count(), 1);
  QCOMPARE(changed.at(0).at(0).toLongLong(), x);

  // A download's start and end show on the book's icon.
  auto icon = [&] {
    return shelf->model()->data(shelf->model()->indexOf(node), Qt::DecorationRole).value<QIcon>();
  };
  // cacheKey identifies the icon image, so a different key means a different icon is drawn.
  const qint64 idle = icon().cacheKey();
  Q_EMIT w.events().downloadStateChanged(x, true);
  QVERIFY(node->updating);
  QVERIFY(icon().cacheKey() != idle);
  // Whatever works on a book hears of its deletion before it goes.
  QSignalSpy deleting(&w.events(), &gui::ShellEvents::bookDeleting);
  QSignalSpy deleted(&w.events(), &gui::ShellEvents::bookDeleted);
  // The slot checks that the database still holds the book while bookDeleting is emitted.
  connect(&w.events(), &gui::ShellEvents::bookDeleting, this,
          [&](qint64 id) { QVERIFY(f.db().book(id)->has_value()); });
  // No responder is installed here, so this call must go ahead without asking. The test expects
  // one bookDeleting and one bookDeleted, and the node is gone afterwards.
  shelf->delebook(node, true);
  QCOMPARE(deleting.count(), 1);
  QCOMPARE(deleted.count(), 1);
  QCOMPARE(deleted.at(0).at(0).toLongLong(), x);
  QVERIFY(!shelf->getbn(x));
}

TML_GUI_TEST_MAIN(BookshelfTest)
#include "bookshelf_test.moc"
