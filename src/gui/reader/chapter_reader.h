#pragma once

#include <QObject>
#include <QString>

#include "app/panes.h"
#include "library/library_types.h"
#include "reader/page_command.h"

class QUrl;

namespace tml::gui {

class ChapterView;
class FeatureShell;
struct ShelfNode;

// The chapter view in the page beside the lists: opening a book, showing the
// selected chapter through book/bank.html, moving between chapters and the
// page commands of the browser pages. The decisions are the reader core's;
// this class moves them between the lists, the library and the browser.
class ChapterReader : public QObject {
  Q_OBJECT
 public:
  ChapterReader(FeatureShell& shell, const Panes& panes, QObject* parent);

  // viewbook: opens the book in "当前阅读" (node looked up when null).
  void viewbook(library::Id bookId, ShelfNode* node = nullptr);
  // zjview: shows the chapter selected in the active pane's list.
  void zjview();
  // zjviewt: "next", "last", "noread", "first", "end".
  void zjviewt(const QString& where);
  // urlactdo: runs a page command address (about:blank?[act/...]...).
  void urlactdo(const QString& address);

 Q_SIGNALS:
  // The page was filled with a chapter (for tests and the speech feature).
  void chapterShown(qint64 bookId, qint64 zhangjieId);
  // A page's addbook command was caught; the add-book dialog opens with it.
  void addBookRequested(const tml::reader::AddBookRequest& request);

 private:
  void wireCommands();
  ChapterView* activeList() const;
  void pageLoaded(bool ok);
  void zjviewxx();
  void fillBody(const QString& bodyHtml);

  FeatureShell& m_shell;
  Panes m_panes;
};

}  // namespace tml::gui
