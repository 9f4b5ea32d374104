#include "library/bookshelf_view.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "library/bookshelf_model.h"

namespace tml::gui {

BookshelfView::BookshelfView(QWidget* parent) : RowMoveView(BookshelfModel::kMimeType, parent) {
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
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
  ShelfNode* s =
      shelfModel()->decode(event->mimeData()->data(QString::fromLatin1(BookshelfModel::kMimeType)));
  ShelfNode* t = shelfModel()->nodeAt(indexAt(event->position().toPoint()));
  if (!s || !t || !canDropOn || !canDropOn(s, t)) return {};
  return {s, t};
}

bool BookshelfView::dropAllowed(const QDropEvent* event) const { return dropPair(event).first != nullptr; }

void BookshelfView::dropRows(const QDropEvent* event) {
  auto [s, t] = dropPair(event);
  if (dropOn) dropOn(s, t);
}

}  // namespace tml::gui
