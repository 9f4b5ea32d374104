#pragma once

#include <functional>
#include <vector>

#include "library/row_move_view.h"

namespace tml::gui {

class ChapterModel;

// A chapter list (mululv or newdlv): a flat list with columns. Drops move a
// chapter before the row under the mouse when the controller allows it.
class ChapterView : public RowMoveView {
  Q_OBJECT
 public:
  explicit ChapterView(QWidget* parent = nullptr);

  ChapterModel* chapterModel() const;
  // The first selected row from the top (the one a chapter command acts on
  // and the view shows), whichever row is current; -1 when none.
  int selectedRow() const;
  QList<int> selectedRowList() const;  // ascending
  void selectRows(const std::vector<bool>& selection);
  std::vector<bool> selectionFlags() const;
  void selectOnly(int row);

  // Whether the last mouse press or its release changed the selection; a
  // click that did has been answered by the selection change already.
  bool clickChangedSelection() const { return m_clickChangedSelection; }

  std::function<bool(int targetRow)> canDropOn;
  std::function<void(int targetRow)> dropOn;

 protected:
  bool dropAllowed(const QDropEvent* event) const override;
  void dropRows(const QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  int dropTarget(const QDropEvent* event) const;

  bool m_clickChangedSelection = false;
};

}  // namespace tml::gui
