#pragma once

#include <functional>

#include "library/row_move_view.h"

namespace tml::gui {

// A flat list of whole rows with grid lines, one row selected at a time,
// where a row dragged onto another row moves before it (moveRow says from
// where and onto which). The network bookshelf and the search-rule editor
// show their lists in it.
class GridRowView : public RowMoveView {
  Q_OBJECT
 public:
  GridRowView(const char* mimeType, QWidget* parent);

  std::function<void(int from, int onto)> moveRow;

 protected:
  bool dropAllowed(const QDropEvent* event) const override;
  void dropRows(const QDropEvent* event) override;

 private:
  int draggedRow(const QDropEvent* event) const;
  int rowAt(const QDropEvent* event) const;

  const char* m_mimeType;
};

}  // namespace tml::gui
