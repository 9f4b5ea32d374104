#include "library/row_move_view.h"

#include <QDropEvent>
#include <QMimeData>

namespace tml::gui {

RowMoveView::RowMoveView(const char* mimeType, QWidget* parent)
    : QTreeView(parent), m_mimeType(QString::fromLatin1(mimeType)) {
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(true);
}

bool RowMoveView::carriesRows(const QDropEvent* event) const {
  return event->mimeData() && event->mimeData()->hasFormat(m_mimeType);
}

void RowMoveView::dragEnterEvent(QDragEnterEvent* event) {
  if (carriesRows(event))
    event->acceptProposedAction();
  else
    event->ignore();
}

void RowMoveView::dragMoveEvent(QDragMoveEvent* event) {
  QTreeView::dragMoveEvent(event);
  if (acceptable(event)) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void RowMoveView::dropEvent(QDropEvent* event) {
  if (!acceptable(event)) {
    event->ignore();
    return;
  }
  // The subclass moves the rows itself; reporting a copy keeps the view from
  // removing the dragged row a second time once the drag ends.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  setState(NoState);
  dropRows(event);
}

}  // namespace tml::gui
