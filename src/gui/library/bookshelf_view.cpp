#include "library/bookshelf_view.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "library/bookshelf_model.h"

namespace tml::gui {

BookshelfView::BookshelfView(QWidget* parent) : QTreeView(parent) {
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::CustomContextMenu);
}

BookshelfModel* BookshelfView::shelfModel() const { return qobject_cast<BookshelfModel*>(model()); }

ShelfNode* BookshelfView::selectedNode() const {
  const auto rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? nullptr : shelfModel()->nodeAt(rows.first());
}

void BookshelfView::selectNode(ShelfNode* node) {
  const QModelIndex i = shelfModel()->indexOf(node);
  setCurrentIndex(i);
  if (i.isValid()) scrollTo(i);
}

void BookshelfView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    Q_EMIT deletePressed();
    return;
  }
  QTreeView::keyPressEvent(event);
}

std::pair<ShelfNode*, ShelfNode*> BookshelfView::dropPair(const QDropEvent* event) const {
  const QMimeData* mime = event->mimeData();
  if (!mime || !mime->hasFormat(QString::fromLatin1(BookshelfModel::kMimeType))) return {};
  ShelfNode* s = shelfModel()->decode(mime->data(QString::fromLatin1(BookshelfModel::kMimeType)));
  ShelfNode* t = shelfModel()->nodeAt(indexAt(event->position().toPoint()));
  if (!s || !t || !canDropOn || !canDropOn(s, t)) return {};
  return {s, t};
}

void BookshelfView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData() && event->mimeData()->hasFormat(QString::fromLatin1(BookshelfModel::kMimeType)))
    event->acceptProposedAction();
  else
    event->ignore();
}

void BookshelfView::dragMoveEvent(QDragMoveEvent* event) {
  QTreeView::dragMoveEvent(event);
  if (dropPair(event).first) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void BookshelfView::dropEvent(QDropEvent* event) {
  auto [s, t] = dropPair(event);
  if (!s) {
    event->ignore();
    return;
  }
  // The move is done here; reporting a copy keeps the view from removing the
  // dragged row itself once the drag ends.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  setState(NoState);
  if (dropOn) dropOn(s, t);
}

}  // namespace tml::gui
