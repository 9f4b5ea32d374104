#pragma once

#include <QTreeView>
#include <functional>

namespace tml::gui {

class ChapterModel;

// A chapter list (mululv or newdlv): a flat list with columns. Drops move a
// chapter before the row under the mouse when the controller allows it.
class ChapterView : public QTreeView {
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
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int dropTarget(const QDropEvent* event) const;
};

}  // namespace tml::gui
