#pragma once

#include <QObject>
#include <QString>

#include "library/library_types.h"

class QMenu;

namespace tml::gui {

class ChapterListController;
class FeatureShell;

// The drop-down menus of the toolbar buttons "书签" and "过滤" for the book
// open in "当前阅读": bookmarks kept in the book's bookmark file and chapters
// hidden from the chapter list. The file and the library rules are the
// reader core's; this class keeps the menus and the chapter list in step.
class BookmarkMenus : public QObject {
  Q_OBJECT
 public:
  BookmarkMenus(FeatureShell& shell, ChapterListController& chapters);

  QMenu* bookmarkMenu() const { return m_bookmarks; }
  QMenu* filterMenu() const { return m_filters; }

  // drawshuqian and drawguolv: rebuild both menus for the open book.
  void drawshuqian();
  void drawguolv();

  // "加入书签", "跳至书签", "删除书签".
  void addBookmark();
  void shuqian(library::Id zhangjieId);
  void delshuqian(const QString& zhangjieId);
  // "加入过滤", "取消过滤".
  void addFilter();
  void delguolv(library::Id zhangjieId);

 private:
  void newshuqian(const QString& zhangjieId, const QString& caption);
  void newguolv(library::Id zhangjieId, const QString& caption);
  void clearAfterSeparator(QMenu* menu);

  FeatureShell& m_shell;
  ChapterListController& m_chapters;
  QMenu* m_bookmarks;
  QMenu* m_filters;
};

}  // namespace tml::gui
