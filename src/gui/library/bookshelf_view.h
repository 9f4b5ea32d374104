#pragma once

#include <QTreeView>
#include <functional>

namespace tml::gui {

class BookshelfModel;
struct ShelfNode;

// The bookshelf tree (booktree). Drags move categories and books; whether a
// drop is allowed and what it does are decided outside the view.
class BookshelfView : public QTreeView {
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
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The dragged node and the node under the mouse, when the drop is allowed.
  std::pair<ShelfNode*, ShelfNode*> dropPair(const QDropEvent* event) const;
};

}  // namespace tml::gui
