#pragma once

#include <QObject>
#include <QString>

#include "library/library_types.h"

namespace tml::gui {

class ChapterModel;
class ChapterView;
class FeatureShell;

// mulubiaoj: what the "标记" commands mark.
enum class MarkMode {
  Read,       // the selected chapters read
  Unread,     // the selected chapters unread
  AboveRead,  // the chapters above the first selected one read
  AllRead,    // every chapter of the book read, filtered ones too
  AllUnread,  // every chapter of the book unread, filtered ones too
};

// The two chapter lists: filling them, finding rows, read marks and the
// chapter menu's own commands (select, mark, move, sort, delete, visit).
// Changes it makes to the library are announced through the shell's events;
// changes others announce are shown in the open book's list.
class ChapterListController : public QObject {
  Q_OBJECT
 public:
  ChapterListController(FeatureShell& shell, ChapterView* mululv, ChapterView* newdlv, QObject* parent);

  ChapterView* mululv() const { return m_mululv; }
  ChapterView* newdlv() const { return m_newdlv; }
  ChapterModel* muluModel() const { return m_mulu; }
  ChapterModel* latestModel() const { return m_latest; }

  void drawmulu(library::ChapterOrder order);
  void drawnewdlv();
  // Rows by id; -1 when there is none.
  int getzjTListItem(library::Id zhangjieId) const;
  int getnzjTListItem(library::Id bookId, library::Id zhangjieId) const;

  // Sets a chapter's read state (0 or 1) in the library and, when it changed,
  // announces it (chapterReadChanged).
  void zjrschange(library::Id bookId, library::Id zhangjieId, int state);
  // A chapter's read state was stored by another operation (reading aloud):
  // the lists and the book's unread count show it.
  void zjrschangeshow(library::Id bookId, library::Id zhangjieId, int state);
  void mulubiaoj(MarkMode mode);
  void zjmove(int s, int t);
  void zjpaix(library::ChapterOrder order);
  void zjdel();
  void checkredrawmulu(library::Id bookId);
  // Refill a list keeping its selected row (by id), else selecting the first
  // row, and scroll it into view.
  void redrawKeepingSelection(ChapterView* list, library::ChapterOrder order = library::ChapterOrder::Paix);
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
  // "只看空白章节": the open book's list shows only the chapters without text.
  // Undone when unchecked and when another book is opened.
  // The command's check mark is the filter's one state.
  bool blankOnly() const;
  void setBlankOnly(bool on);
  void visitChapterUrl();
  void headerClicked(int column);

 Q_SIGNALS:
  // The current book's chapter list was drawn anew (opening the book, a new
  // order, the blank-only filter).
  void muluDrawn(qint64 bookId);
  // The selection changed, or a row was clicked without changing it; the
  // chapter view shows the first selected row (row). Sent once per change or
  // click; not while redrawing or deleting.
  void rowChosen(ChapterView* list, int row);

 private:
  void wireCommands();
  void fillLatest();
  bool canDrop(int target) const;
  void markRows(library::Id bookId, library::Id zhangjieId, bool read);
  // Announces a change of the open book's chapters that this list shows already.
  void announce(library::Id bookId);

  FeatureShell& m_shell;
  ChapterView* m_mululv;
  ChapterView* m_newdlv;
  ChapterModel* m_mulu;
  ChapterModel* m_latest;
  bool m_moveLock = true;
  bool m_redrawing = false;
  bool m_announcing = false;
};

}  // namespace tml::gui
