#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "app/message_windows.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "library/library_ops.h"
#include "support/gui_fixture.h"

using namespace tml;

namespace {

// A book with chapters named 01..n (volume "卷一" for the first half) opened
// in the pane "当前阅读".
struct OpenBook {
  test::GuiFixture f;
  library::Id bookId = 0;
  std::vector<library::Id> ids;
  gui::ChapterListController* ch = nullptr;
  gui::ChapterView* list = nullptr;

  explicit OpenBook(int chapters) {
    const auto cat = f.category("玄幻");
    bookId = f.book(cat, "书");
    for (int i = 1; i <= chapters; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "%02d", i);
      ids.push_back(f.chapter(bookId, name, i <= chapters / 2 ? "卷一" : "卷二",
                              "http://a.test/" + std::to_string(i) + ".html"));
    }
    auto& w = f.start();
    gui::ShelfNode* node = w.panes().bookshelf->getbn(bookId);
    w.setCurrentBook(bookId, node->item.name, node);
    w.topbpClick(4);
    ch = w.panes().chapters;
    list = w.panes().chapters->mululv();
    ch->drawmulu(library::ChapterOrder::Paix);
  }
  gui::MainWindow& w() { return f.window(); }
  QStringList names() { return test::listedChapters(f.window()); }
  std::vector<bool> read() const {
    std::vector<bool> out;
    for (int i = 0; i < ch->muluModel()->size(); ++i) out.push_back(ch->muluModel()->isRead(i));
    return out;
  }
  std::int64_t paix(int index) {
    return f.db().chapterPaix(bookId, ids[static_cast<size_t>(index)])->value();
  }
  QString bookText() { return f.window().panes().bookshelf->getbn(bookId)->text; }
};

}  // namespace

class ChapterListTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void showsColumnsAndIcons();
  void filteredChaptersAreNotListed();
  void marks();
  void readStateChangeUpdatesTheBook();
  void selectionCommands();
  void movesRenumberPaix();
  void dragMovesOnlyWhenUnlocked();
  void sortRenumbersAndKeepsSelection();
  void headerClickAsks();
  void deleteRemovesRowsFilesAndCounts();
  void deleteTakesTheChaptersChosenBeforeTheQuestion();
  void latestUpdatesHoldTheNewest100();
  void navigationAndRedraw();
  void selectionShowsTheFirstSelectedRowOnce();
  void visitChapterAddress();
};

void ChapterListTest::showsColumnsAndIcons() {
  OpenBook b(3);
  auto* m = b.ch->muluModel();
  QCOMPARE(m->columnCount(), 5);
  QStringList headers;
  for (int c = 0; c < 5; ++c) headers << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  QCOMPARE(headers, (QStringList{"章节", "字数", "分卷名称", "更新时间", "下载地址"}));
  QCOMPARE(m->data(m->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("01"));
  QCOMPARE(m->data(m->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("0"));
  QCOMPARE(m->data(m->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("卷一"));
  QVERIFY(!m->data(m->index(0, 3), Qt::DisplayRole).toString().isEmpty());
  QCOMPARE(m->data(m->index(2, 4), Qt::DisplayRole).toString(), QStringLiteral("http://a.test/3.html"));
  QVERIFY(!m->data(m->index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
  QCOMPARE(b.list->selectionMode(), QAbstractItemView::ExtendedSelection);
  QCOMPARE(b.w().panes().chapters->newdlv()->selectionMode(), QAbstractItemView::SingleSelection);
}

void ChapterListTest::filteredChaptersAreNotListed() {
  OpenBook b(2);
  for (auto id : b.ids) QVERIFY(b.f.db().hideChapter(b.bookId, id));
  b.ch->drawmulu(library::ChapterOrder::Paix);
  QCOMPARE(b.ch->muluModel()->size(), 0);
}

void ChapterListTest::marks() {
  OpenBook b(5);
  // "Above" with the first row selected changes nothing.
  b.list->selectOnly(0);
  b.ch->mulubiaoj(gui::MarkMode::AboveRead);
  QCOMPARE(b.read(), std::vector<bool>(5, false));
  QCOMPARE(b.bookText(), QStringLiteral("书(5)"));
  b.list->selectOnly(3);
  b.ch->mulubiaoj(gui::MarkMode::AboveRead);
  QCOMPARE(b.read(), (std::vector<bool>{true, true, true, false, false}));
  QCOMPARE(b.bookText(), QStringLiteral("书(2)"));
  b.list->selectRows({false, false, false, true, true});
  b.w().command(QStringLiteral("markRead"))->trigger();
  QCOMPARE(b.read(), std::vector<bool>(5, true));
  QCOMPARE(b.bookText(), QStringLiteral("书"));
  QVERIFY(!b.f.window().panes().bookshelf->getbn(b.bookId)->bold);
  b.list->selectRows({true, false, false, false, false});
  b.w().command(QStringLiteral("markUnread"))->trigger();
  QCOMPARE(b.f.db().readState(b.bookId, b.ids[0]).value(), 0);
  QCOMPARE(b.bookText(), QStringLiteral("书(1)"));
  // Marking every chapter includes the filtered ones.
  QVERIFY(b.f.db().hideChapter(b.bookId, b.ids[4]));
  b.ch->drawmulu(library::ChapterOrder::Paix);
  b.w().command(QStringLiteral("markAllUnread"))->trigger();
  QCOMPARE(b.f.db().readState(b.bookId, b.ids[4]).value(), 0);
  QCOMPARE(b.bookText(), QStringLiteral("书(4)"));
  b.w().command(QStringLiteral("markAllRead"))->trigger();
  QCOMPARE(b.f.db().readState(b.bookId, b.ids[4]).value(), 1);
  QCOMPARE(b.read(), std::vector<bool>(4, true));
  // Without a selection, the marks of selected chapters do nothing.
  b.list->clearSelection();
  b.ch->mulubiaoj(gui::MarkMode::Unread);
  QCOMPARE(b.read(), std::vector<bool>(4, true));
}

void ChapterListTest::readStateChangeUpdatesTheBook() {
  OpenBook b(2);
  QSignalSpy announced(&b.w().events(), &gui::ShellEvents::chapterReadChanged);
  b.ch->zjrschange(b.bookId, b.ids[0], 1);
  QCOMPARE(b.bookText(), QStringLiteral("书(1)"));
  QVERIFY(b.f.window().panes().bookshelf->getbn(b.bookId)->bold);
  b.ch->zjrschange(b.bookId, b.ids[0], 1);  // no change, no count change
  QCOMPARE(b.bookText(), QStringLiteral("书(1)"));
  b.ch->zjrschange(b.bookId, b.ids[1], 1);
  QCOMPARE(b.bookText(), QStringLiteral("书(0)"));
  QVERIFY(!b.f.window().panes().bookshelf->getbn(b.bookId)->bold);
  QCOMPARE(b.read(), (std::vector<bool>{true, true}));
  QCOMPARE(announced.count(), 2);
  // Another feature (reading aloud) marks a chapter through the core and
  // announces it the same way; the list and the shelf follow.
  QVERIFY(library::zjrschange(b.f.db(), b.bookId, b.ids[0], 0).value());
  Q_EMIT b.w().events().chapterReadChanged(b.bookId, b.ids[0], false);
  QCOMPARE(b.read(), (std::vector<bool>{false, true}));
  QCOMPARE(b.bookText(), QStringLiteral("书(1)"));
}

void ChapterListTest::selectionCommands() {
  OpenBook b(6);
  QVERIFY(b.f.db().setReadState(b.bookId, std::vector<library::Id>{b.ids[1], b.ids[4]}, 1));
  b.ch->drawmulu(library::ChapterOrder::Paix);
  b.w().command(QStringLiteral("selectAll"))->trigger();
  QCOMPARE(b.list->selectionFlags(), std::vector<bool>(6, true));
  b.list->selectRows({true, false, false, false, false, false});
  b.w().command(QStringLiteral("selectInvert"))->trigger();
  QCOMPARE(b.list->selectionFlags(), (std::vector<bool>{false, true, true, true, true, true}));
  b.list->selectRows({true, false, false, false, false, false});
  b.w().command(QStringLiteral("selectRead"))->trigger();
  QCOMPARE(b.list->selectionFlags(), (std::vector<bool>{true, true, false, false, true, false}));
  b.list->clearSelection();
  b.w().command(QStringLiteral("selectUnread"))->trigger();
  QCOMPARE(b.list->selectionFlags(), (std::vector<bool>{true, false, true, true, false, true}));
  b.list->selectRows({false, false, true, false, true, false});
  b.w().command(QStringLiteral("selectAbove"))->trigger();
  QCOMPARE(b.list->selectionFlags(), (std::vector<bool>{true, true, true, false, false, false}));
  b.list->selectRows({false, false, false, false, true, false});
  b.w().command(QStringLiteral("selectVolume"))->trigger();
  QCOMPARE(b.list->selectionFlags(), (std::vector<bool>{false, false, false, true, true, true}));
}

void ChapterListTest::movesRenumberPaix() {
  OpenBook b(8);
  // The chapter at paix 7 before the one at paix 3.
  b.list->selectOnly(6);
  b.ch->zjmove(6, 2);
  QCOMPARE(b.paix(6), 3);
  for (int i : {2, 3, 4, 5}) QCOMPARE(b.paix(i), i + 2);
  QCOMPARE(b.names(), (QStringList{"01", "02", "07", "03", "04", "05", "06", "08"}));
  QCOMPARE(b.list->selectedRow(), 2);
  // Back: the chapter now at paix 3 (07) before the one at paix 8 (06).
  b.ch->zjmove(2, 6);
  QCOMPARE(b.names(), (QStringList{"01", "02", "03", "04", "05", "07", "06", "08"}));
  QCOMPARE(b.list->selectedRow(), 5);
  b.ch->drawmulu(library::ChapterOrder::Paix);
  QCOMPARE(b.names(), (QStringList{"01", "02", "03", "04", "05", "07", "06", "08"}));
}

void ChapterListTest::dragMovesOnlyWhenUnlocked() {
  OpenBook b(4);
  auto dropOn = [&](int target) {
    const QModelIndex t = b.ch->muluModel()->index(target, 0);
    const QPoint pos = b.list->visualRect(t).center();
    QMimeData mime;
    mime.setData(QString::fromLatin1(gui::ChapterModel::kMimeType), "0");
    QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.list->viewport(), &enter);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.list->viewport(), &drop);
  };
  b.list->selectOnly(3);
  QVERIFY(b.ch->moveLock());
  QVERIFY(!b.list->dragEnabled());
  dropOn(0);
  QCOMPARE(b.names(), (QStringList{"01", "02", "03", "04"}));
  b.w().command(QStringLiteral("moveLock"))->trigger();
  QVERIFY(!b.ch->moveLock());
  dropOn(3);  // onto the selected row itself
  QCOMPARE(b.names(), (QStringList{"01", "02", "03", "04"}));
  dropOn(0);
  QCOMPARE(b.names(), (QStringList{"04", "01", "02", "03"}));
}

void ChapterListTest::sortRenumbersAndKeepsSelection() {
  test::GuiFixture f;
  const auto cat = f.category("c");
  const auto book = f.book(cat, "书");
  std::vector<library::Id> ids;
  for (const char* n : {"丙", "甲", "乙", "甲"}) ids.push_back(f.chapter(book, n));
  QVERIFY(f.db().hideChapter(book, f.chapter(book, "隐")));
  auto& w = f.start();
  w.setCurrentBook(book, QStringLiteral("书"), w.panes().bookshelf->getbn(book));
  w.panes().chapters->drawmulu(library::ChapterOrder::Paix);
  w.panes().chapters->mululv()->selectOnly(2);  // 乙
  w.command(QStringLiteral("sortByName"))->trigger();
  auto* m = w.panes().chapters->muluModel();
  std::vector<library::Id> order;
  for (int i = 0; i < m->size(); ++i) order.push_back(m->row(i).chapter.zhangjieId);
  QCOMPARE(order.size(), size_t(4));
  QCOMPARE(QString::fromStdString(m->row(w.panes().chapters->mululv()->selectedRow()).chapter.zhangjieName),
           QStringLiteral("乙"));
  for (int i = 0; i < m->size(); ++i)
    QCOMPARE(f.db().chapterPaix(book, order[static_cast<size_t>(i)])->value(), i + 1);
  // Equal names keep their id order.
  const auto firstJia = std::find(order.begin(), order.end(), ids[1]);
  QVERIFY(firstJia + 1 < order.end() && *(firstJia + 1) == ids[3]);
}

void ChapterListTest::headerClickAsks() {
  OpenBook b(3);
  test::ModalResponder responder;
  responder.answers = {false, true};
  auto click = [&](int column) {
    QHeaderView* h = b.list->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(column) + 10, h->height() / 2));
  };
  click(0);
  click(1);  // "字数" does nothing
  click(4);
  QCOMPARE(responder.messages, (QStringList{"确认按章节名称排序？", "确认按章节地址排序？"}));
  // Sorting by address: 1, 2, 3 as text.
  QCOMPARE(b.names(), (QStringList{"01", "02", "03"}));
  click(3);
  QCOMPARE(responder.messages.last(), QStringLiteral("确认按更新时间排序？"));
}

void ChapterListTest::deleteRemovesRowsFilesAndCounts() {
  OpenBook b(5);
  const std::string book = std::to_string(b.bookId);
  for (int i : {1, 2, 3}) {
    const std::string id = std::to_string(b.ids[static_cast<size_t>(i)]);
    b.f.folder().write("book/" + book + "/" + id + ".txt", "text");
    b.f.folder().write("book/" + book + "/" + id + "/p.jpg", "img");
  }
  test::ModalResponder responder;
  b.list->clearSelection();
  b.w().command(QStringLiteral("deleteChapters"))->trigger();
  QCOMPARE(responder.messages.last(), QStringLiteral("当前没有选中任何章节!"));
  b.list->selectRows({false, true, true, true, false});
  responder.answers = {false};
  b.w().command(QStringLiteral("deleteChapters"))->trigger();
  QCOMPARE(b.ch->muluModel()->size(), 5);
  responder.answers = {true};
  b.w().command(QStringLiteral("deleteChapters"))->trigger();
  QCOMPARE(responder.messages.last(), QStringLiteral("确实要删除选中章节？"));
  QCOMPARE(b.names(), (QStringList{"01", "05"}));
  for (int i : {1, 2, 3}) {
    const std::string id = std::to_string(b.ids[static_cast<size_t>(i)]);
    QVERIFY(!std::filesystem::exists(b.f.folder().path() / "book" / book / (id + ".txt")));
    QVERIFY(!std::filesystem::exists(b.f.folder().path() / "book" / book / id));
  }
  QCOMPARE(b.bookText(), QStringLiteral("书(2)"));
}

void ChapterListTest::deleteTakesTheChaptersChosenBeforeTheQuestion() {
  OpenBook b(5);
  b.list->selectRows({true, true, false, false, false});
  // While the question is open the list is redrawn in another order (a
  // finished download or a new order from the website does this), so its
  // first two rows are other chapters when the user says yes.
  bool redrawn = false;
  test::ModalResponder responder;
  responder.beforeAnswer = [&](gui::MessageWindow*) {
    const std::vector<library::Id> reversed(b.ids.rbegin(), b.ids.rend());
    redrawn = b.f.db().zjpaixsql(b.bookId, reversed);
    b.ch->checkredrawmulu(b.bookId);
  };
  b.w().command(QStringLiteral("deleteChapters"))->trigger();
  QVERIFY(redrawn);
  QCOMPARE(b.names(), (QStringList{"05", "04", "03"}));
  QCOMPARE(b.f.db().chapterCounts(b.bookId)->shown, 3);
}

void ChapterListTest::latestUpdatesHoldTheNewest100() {
  test::GuiFixture f;
  const auto cat = f.category("c");
  const auto b1 = f.book(cat, "甲书");
  const auto b2 = f.book(cat, "乙书");
  for (int i = 0; i < 75; ++i) {
    f.chapter(b1, "甲" + std::to_string(i));
    f.chapter(b2, "乙" + std::to_string(i));
  }
  auto& w = f.start();
  w.topbpClick(3);
  auto* m = w.panes().chapters->latestModel();
  QCOMPARE(m->size(), 100);
  QCOMPARE(m->columnCount(), 6);
  QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("小说"));
  QCOMPARE(w.panes().chapters->newdlv()->selectedRow(), 0);
  // Same add time: the larger paix first.
  QCOMPARE(m->data(m->index(0, 1), Qt::DisplayRole).toString().mid(1), QStringLiteral("74"));
  QVERIFY(m->data(m->index(0, 0), Qt::DisplayRole).toString().endsWith(QStringLiteral("书")));
}

void ChapterListTest::navigationAndRedraw() {
  OpenBook b(4);
  QVERIFY(b.f.db().setReadState(b.bookId, std::vector<library::Id>{b.ids[0], b.ids[1]}, 1));
  b.ch->drawmulu(library::ChapterOrder::Paix);
  QCOMPARE(b.ch->getzjTListItem(b.ids[2]), 2);
  QCOMPARE(b.ch->getzjTListItem(999999), -1);

  // A download's redraw keeps the selection and does not show the chapter anew.
  b.list->selectOnly(2);
  QSignalSpy chosen(b.ch, &gui::ChapterListController::rowChosen);
  b.f.chapter(b.bookId, "05");
  b.ch->checkredrawmulu(b.bookId);
  QCOMPARE(b.ch->muluModel()->size(), 5);
  QCOMPARE(b.list->selectedRow(), 2);
  QCOMPARE(chosen.count(), 0);
  b.ch->checkredrawmulu(b.bookId + 1);  // another book: nothing
  // A deleted selected chapter: the first row is selected.
  QVERIFY(b.f.db().deleteChapter(b.bookId, b.ids[2]));
  b.w().command(QStringLiteral("refresh"))->trigger();
  QCOMPARE(b.list->selectedRow(), 0);
  QCOMPARE(chosen.count(), 1);
}

void ChapterListTest::selectionShowsTheFirstSelectedRowOnce() {
  OpenBook b(5);
  QSignalSpy chosen(b.ch, &gui::ChapterListController::rowChosen);
  auto click = [&](int row, Qt::MouseButton button, Qt::KeyboardModifiers mods = {}) {
    const QRect r = b.list->visualRect(b.ch->muluModel()->index(row, 0));
    QTest::mouseClick(b.list->viewport(), button, mods, r.center());
  };
  // One click on a new row asks for its chapter once.
  click(1, Qt::LeftButton);
  QCOMPARE(chosen.count(), 1);
  QCOMPARE(chosen.last().at(1).toInt(), 1);
  // Clicking the selected row again shows it again, once.
  click(1, Qt::LeftButton);
  QCOMPARE(chosen.count(), 2);
  // Adding a later row to the selection: the first selected row is the one
  // shown, whichever row was clicked.
  click(3, Qt::LeftButton, Qt::ControlModifier);
  QCOMPARE(b.list->selectedRowList(), (QList<int>{1, 3}));
  QCOMPARE(b.list->selectedRow(), 1);
  QCOMPARE(chosen.count(), 3);
  QCOMPARE(chosen.last().at(1).toInt(), 1);
  // A right click on a row of the selection (for the menu) shows nothing.
  click(3, Qt::RightButton);
  QCOMPARE(b.list->selectedRowList(), (QList<int>{1, 3}));
  QCOMPARE(chosen.count(), 3);
  // Deleting the selected chapters leaves nothing selected and asks for no
  // chapter, so the view keeps its page.
  test::ModalResponder responder;
  responder.answers = {true};
  b.w().command(QStringLiteral("deleteChapters"))->trigger();
  QCOMPARE(b.names(), (QStringList{"01", "03", "05"}));
  QCOMPARE(chosen.count(), 3);
}

void ChapterListTest::visitChapterAddress() {
  OpenBook b(2);
  QList<QUrl> opened;
  test::BrowserOpenerScope opener([&](const QUrl& u) { opened << u; });
  test::ModalResponder responder;
  b.list->clearSelection();
  b.w().command(QStringLiteral("visitChapterUrl"))->trigger();
  b.list->selectOnly(1);
  b.w().command(QStringLiteral("visitChapterUrl"))->trigger();
  QCOMPARE(responder.messages, QStringList{QStringLiteral("当前没有选中任何章节!")});
  QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://a.test/2.html"))});
}

TML_GUI_TEST_MAIN(ChapterListTest)
#include "chapterlist_test.moc"
