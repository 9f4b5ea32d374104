#include "library/grid_row_view.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

namespace tml::gui {

GridRowView::GridRowView(const char* mimeType, QWidget* parent)
    : RowMoveView(mimeType, parent), m_mimeType(mimeType) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  // The last column takes what the window has left.
  header()->setStretchLastSection(true);
  // A tree view draws no grid; cell borders give the list its lines. A style
  // sheet on the items also takes the selected row's colours, so they are
  // named again.
  setStyleSheet(
      QStringLiteral("QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
                     "QTreeView::item:selected { background: palette(highlight); "
                     "color: palette(highlighted-text); }"));
}

int GridRowView::draggedRow(const QDropEvent* event) const {
  if (!event->mimeData()) return -1;
  bool ok = false;
  const int row = event->mimeData()->data(QString::fromLatin1(m_mimeType)).toInt(&ok);
  return ok ? row : -1;
}

int GridRowView::rowAt(const QDropEvent* event) const {
  const QModelIndex at = indexAt(event->position().toPoint());
  return at.isValid() ? at.row() : -1;
}

bool GridRowView::dropAllowed(const QDropEvent* event) const {
  const int from = draggedRow(event);
  const int onto = rowAt(event);
  return from >= 0 && onto >= 0 && from != onto;
}

void GridRowView::dropRows(const QDropEvent* event) {
  if (moveRow) moveRow(draggedRow(event), rowAt(event));
}

}  // namespace tml::gui
