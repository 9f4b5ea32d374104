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
  // The current row when it is selected, else the first selected row; -1 when none.
  int selectedRow() const;
  QList<int> selectedRowList() const;  // ascending
  void selectRows(const std::vector<bool>& selection);
  std::vector<bool> selectionFlags() const;
  void selectOnly(int row);

  std::function<bool(int targetRow)> canDropOn;
  std::function<void(int targetRow)> dropOn;

 protected:
  bool dropAllowed(const QDropEvent* event) const override;
  void dropRows(const QDropEvent* event) override;

 private:
  int dropTarget(const QDropEvent* event) const;
};

}  // namespace tml::gui
