#pragma once

#include <functional>

#include "library/row_move_view.h"

namespace tml::gui {

class BookshelfModel;
struct ShelfNode;

// The bookshelf tree (booktree). Drags move categories and books; whether a
// drop is allowed and what it does are decided outside the view.
class BookshelfView : public RowMoveView {
  Q_OBJECT
 public:
  explicit BookshelfView(QWidget* parent = nullptr);

  BookshelfModel* shelfModel() const;
  ShelfNode* selectedNode() const;
  void selectNode(ShelfNode* node);

  // Set by the bookshelf controller.
  std::function<bool(ShelfNode* dragged, ShelfNode* target)> canDropOn;
  std::function<void(ShelfNode* dragged, ShelfNode* target)> dropOn;

 Q_SIGNALS:
  void deletePressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool dropAllowed(const QDropEvent* event) const override;
  void dropRows(const QDropEvent* event) override;

 private:
  // The dragged node and the node under the mouse, when the drop is allowed.
  std::pair<ShelfNode*, ShelfNode*> dropPair(const QDropEvent* event) const;
};

}  // namespace tml::gui
