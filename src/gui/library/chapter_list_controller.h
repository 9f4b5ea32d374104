#pragma once

#include <QObject>
#include <QString>

#include "library/library_types.h"

namespace tml::gui {

class ChapterModel;
class ChapterView;
class MainWindow;

// The two chapter lists: filling them, finding rows, read marks and the
// chapter menu's own commands (select, mark, move, sort, delete, visit).
class ChapterListController : public QObject {
  Q_OBJECT
 public:
  ChapterListController(MainWindow& window, ChapterView* mululv, ChapterView* newdlv);

  ChapterView* mululv() const { return m_mululv; }
  ChapterView* newdlv() const { return m_newdlv; }
  ChapterModel* muluModel() const { return m_mulu; }
  ChapterModel* latestModel() const { return m_latest; }

  // drawmulu (order 0 paix, 1 name, 2 time, 3 address) and drawnewdlv.
  void drawmulu(int order);
  void drawnewdlv();
  // Rows by id; -1 when there is none.
  int getzjTListItem(library::Id zhangjieId) const;
  int getnzjTListItem(library::Id bookId, library::Id zhangjieId) const;
  // getzjlt: "first", "end", "noread", "next", "last"; -1 for none.
  int getzjlt(ChapterView* list, const QString& where) const;

  void zjrschange(library::Id bookId, library::Id zhangjieId, int state);
  // A chapter's read state was stored (by zjrschange or by another
  // operation): the lists and the book's unread count show it.
  void zjrschangeshow(library::Id bookId, library::Id zhangjieId, int state);
  void zjrschangeview(library::Id bookId, int state);
  void mulubiaoj(int mode);
  void zjmove(int s, int t);
  void zjpaix(int order);
  void zjdel();
  void checkredrawmulu(library::Id bookId);
  // Refill a list keeping its selected row (by id), else selecting the first
  // row, and scroll it into view.
  void redrawKeepingSelection(ChapterView* list, int order = 0);
  // The toolbar's "刷新" for the lists of panes 3 and 4.
  void refresh(int pane);
  // True while checkredrawmulu reselects a row: the chapter view stays as it is.
  bool redrawing() const { return m_redrawing; }
  // Selects one row without showing it (the caller shows it itself).
  void selectQuietly(ChapterView* list, int row);

  // The "选择" commands.
  void selectAll();
  void selectInvert();
  void selectByReadState(bool read);
  void selectAbove();
  void selectVolume();

  bool moveLock() const { return m_moveLock; }
  void setMoveLock(bool on);
  void visitChapterUrl();
  void headerClicked(int column);

 Q_SIGNALS:
  // The selection changed, or a row was clicked without changing it; the
  // chapter view shows the first selected row (row). Sent once per change or
  // click; not while redrawing or deleting.
  void rowChosen(ChapterView* list, int row);

 private:
  void fillLatest();
  bool canDrop(int target) const;

  MainWindow& m_window;
  ChapterView* m_mululv;
  ChapterView* m_newdlv;
  ChapterModel* m_mulu;
  ChapterModel* m_latest;
  bool m_moveLock = true;
  bool m_redrawing = false;
};

}  // namespace tml::gui
