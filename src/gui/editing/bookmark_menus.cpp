#include "editing/bookmark_menus.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "app/feature_shell.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "reader/bookmarks.h"
#include "reader/chapter_filters.h"

namespace tml::gui {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Entries are sub-menus; the sub-menu owns its entry's action.
void removeEntry(QMenu* menu, QAction* entry) {
  menu->removeAction(entry);
  if (QMenu* sub = entry->menu<QMenu*>()) {
    sub->deleteLater();
  } else {
    entry->deleteLater();
  }
}

}  // namespace

BookmarkMenus::BookmarkMenus(FeatureShell& shell, ChapterListController& chapters)
    : QObject(shell.window()), m_shell(shell), m_chapters(chapters) {
  m_bookmarks = new QMenu(shell.window());
  m_bookmarks->setObjectName(QStringLiteral("bookmarkMenu"));
  QAction* add = m_bookmarks->addAction(QStringLiteral("加入书签"), this, &BookmarkMenus::addBookmark);
  add->setObjectName(QStringLiteral("addBookmark"));
  m_bookmarks->addSeparator();

  m_filters = new QMenu(shell.window());
  m_filters->setObjectName(QStringLiteral("filterMenu"));
  QAction* filter = m_filters->addAction(QStringLiteral("加入过滤"), this, &BookmarkMenus::addFilter);
  filter->setObjectName(QStringLiteral("addFilter"));
  m_filters->addSeparator();

  QAction* bookmarksCommand = shell.command(Command::bookmarks);
  QAction* filtersCommand = shell.command(Command::filters);
  bookmarksCommand->setToolTip(QStringLiteral("加入书签及书签列表"));
  filtersCommand->setToolTip(QStringLiteral("加入过滤及过滤列表"));
  // The button's menu arrow and the button itself both open the list.
  bookmarksCommand->setMenu(m_bookmarks);
  filtersCommand->setMenu(m_filters);
  // The buttons that show these commands exist only to drop their list down.
  for (QAction* command : {bookmarksCommand, filtersCommand}) {
    for (QObject* o : command->associatedObjects())
      if (auto* button = qobject_cast<QToolButton*>(o)) button->setPopupMode(QToolButton::InstantPopup);
  }
  shell.provide(Command::bookmarks, this, [this] { m_bookmarks->popup(QCursor::pos()); });
  shell.provide(Command::filters, this, [this] { m_filters->popup(QCursor::pos()); });

  // The menus are drawn from the book's chapter list, which is drawn after
  // the book changed; a book that is closed leaves them empty.
  connect(&chapters, &ChapterListController::muluDrawn, this, [this] {
    drawshuqian();
    drawguolv();
  });
  connect(&shell.events(), &ShellEvents::currentBookChanged, this, [this](qint64 bookId) {
    if (bookId != 0) return;
    drawshuqian();
    drawguolv();
  });
}

void BookmarkMenus::clearAfterSeparator(QMenu* menu) {
  const QList<QAction*> all = menu->actions();
  for (int i = 2; i < all.size(); ++i) removeEntry(menu, all[i]);
}

void BookmarkMenus::drawshuqian() {
  clearAfterSeparator(m_bookmarks);
  const CurrentBook& book = m_shell.currentBook();
  if (!book.isOpen()) return;
  std::vector<library::Chapter> list;
  const ChapterModel* model = m_chapters.muluModel();
  list.reserve(size_t(model->size()));
  for (int i = 0; i < model->size(); ++i) list.push_back(model->row(i).chapter);
  for (const auto& entry : reader::visibleBookmarks(reader::readBookmarks(m_shell.paths(), book.id), list))
    newshuqian(q(entry.zhangjieId), q(entry.caption));
}

void BookmarkMenus::newshuqian(const QString& zhangjieId, const QString& caption) {
  QMenu* entry = m_bookmarks->addMenu(caption);
  entry->menuAction()->setObjectName(QStringLiteral("bm") + zhangjieId);
  QAction* jump = entry->addAction(QStringLiteral("跳至书签"), this,
                                   [this, zhangjieId] { shuqian(zhangjieId.toLongLong()); });
  jump->setObjectName(QStringLiteral("vm") + zhangjieId);
  QAction* del =
      entry->addAction(QStringLiteral("删除书签"), this, [this, zhangjieId] { delshuqian(zhangjieId); });
  del->setObjectName(QStringLiteral("dm") + zhangjieId);
}

void BookmarkMenus::addBookmark() {
  const CurrentBook& book = m_shell.currentBook();
  ChapterView* list = m_chapters.mululv();
  const int row = list->selectedRow();
  if (!book.isOpen() || row < 0) {
    m_shell.tsxx(q(reader::kNoChapterNotice));
    return;
  }
  const library::Chapter& chapter = m_chapters.muluModel()->row(row).chapter;
  if (reader::addBookmark(m_shell.paths(), book.id, chapter.zhangjieId) == reader::BookmarkAdd::Present)
    return;
  newshuqian(QString::number(chapter.zhangjieId), q(chapter.zhangjieName));
}

void BookmarkMenus::shuqian(library::Id zhangjieId) {
  const int row = m_chapters.getzjTListItem(zhangjieId);
  if (row < 0) return;
  ChapterView* list = m_chapters.mululv();
  list->clearSelection();
  list->selectOnly(row);
  list->scrollTo(list->model()->index(row, 0));
}

void BookmarkMenus::delshuqian(const QString& zhangjieId) {
  const CurrentBook& book = m_shell.currentBook();
  if (!book.isOpen()) return;
  (void)reader::deleteBookmark(m_shell.paths(), book.id, zhangjieId.toStdString());
  for (QAction* a : m_bookmarks->actions()) {
    if (a->objectName() == QStringLiteral("bm") + zhangjieId) removeEntry(m_bookmarks, a);
  }
}

void BookmarkMenus::drawguolv() {
  clearAfterSeparator(m_filters);
  const CurrentBook& book = m_shell.currentBook();
  library::LibraryDb* db = m_shell.db();
  if (!book.isOpen() || !db) return;
  auto filtered = reader::filteredChapters(*db, book.id);
  if (!filtered) return;
  for (const auto& c : *filtered) newguolv(c.zhangjieId, q(c.zhangjieName));
}

void BookmarkMenus::newguolv(library::Id zhangjieId, const QString& caption) {
  QMenu* entry = m_filters->addMenu(caption);
  entry->menuAction()->setObjectName(QStringLiteral("bg%1").arg(zhangjieId));
  QAction* cancel =
      entry->addAction(QStringLiteral("取消过滤"), this, [this, zhangjieId] { delguolv(zhangjieId); });
  cancel->setObjectName(QStringLiteral("dg%1").arg(zhangjieId));
}

void BookmarkMenus::addFilter() {
  const CurrentBook& book = m_shell.currentBook();
  ChapterView* list = m_chapters.mululv();
  const int row = list->selectedRow();
  if (!book.isOpen() || row < 0) {
    m_shell.tsxx(q(reader::kNoChapterNotice));
    return;
  }
  if (!m_shell.qrxx(q(reader::kFilterQuestion))) return;
  // The question window may have run events that changed the list.
  const int now = list->selectedRow();
  if (now < 0) return;
  const library::Chapter chapter = m_chapters.muluModel()->row(now).chapter;
  if (library::LibraryDb* db = m_shell.db()) (void)reader::addFilter(*db, book.id, chapter.zhangjieId);
  newguolv(chapter.zhangjieId, q(chapter.zhangjieName));
  m_chapters.muluModel()->removeRowAt(now);
  Q_EMIT m_shell.events().chaptersChanged(book.id);
}

void BookmarkMenus::delguolv(library::Id zhangjieId) {
  const CurrentBook& book = m_shell.currentBook();
  if (!book.isOpen()) return;
  if (library::LibraryDb* db = m_shell.db()) (void)reader::cancelFilter(*db, book.id, zhangjieId);
  const QString name = QStringLiteral("bg%1").arg(zhangjieId);
  for (QAction* a : m_filters->actions()) {
    if (a->objectName() == name) removeEntry(m_filters, a);
  }
  Q_EMIT m_shell.events().chaptersChanged(book.id);
}

}  // namespace tml::gui
