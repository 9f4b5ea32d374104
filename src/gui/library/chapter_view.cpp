#include "library/chapter_view.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QMouseEvent>

#include "library/chapter_model.h"

namespace tml::gui {

ChapterView::ChapterView(QWidget* parent) : RowMoveView(ChapterModel::kMimeType, parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setAllColumnsShowFocus(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::CustomContextMenu);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  header()->setStretchLastSection(true);
}

ChapterModel* ChapterView::chapterModel() const { return qobject_cast<ChapterModel*>(model()); }

int ChapterView::selectedRow() const {
  const auto rows = selectedRowList();
  return rows.isEmpty() ? -1 : rows.first();
}

void ChapterView::mousePressEvent(QMouseEvent* event) {
  m_clickChangedSelection = false;
  RowMoveView::mousePressEvent(event);
}

void ChapterView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  RowMoveView::selectionChanged(selected, deselected);
  m_clickChangedSelection = true;
}

QList<int> ChapterView::selectedRowList() const {
  QList<int> rows;
  if (!selectionModel()) return rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows << i.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<bool> ChapterView::selectionFlags() const {
  std::vector<bool> flags(static_cast<size_t>(model() ? model()->rowCount() : 0), false);
  for (int r : selectedRowList()) flags[static_cast<size_t>(r)] = true;
  return flags;
}

void ChapterView::selectRows(const std::vector<bool>& selection) {
  QItemSelection sel;
  const int cols = model()->columnCount() - 1;
  int start = -1;
  const int n = static_cast<int>(selection.size());
  for (int i = 0; i <= n; ++i) {
    const bool on = i < n && selection[static_cast<size_t>(i)];
    if (on && start < 0) start = i;
    if (!on && start >= 0) {
      sel.select(model()->index(start, 0), model()->index(i - 1, cols));
      start = -1;
    }
  }
  selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

void ChapterView::selectOnly(int row) {
  if (row < 0 || row >= model()->rowCount()) {
    clearSelection();
    return;
  }
  const QModelIndex i = model()->index(row, 0);
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(i);
}

int ChapterView::dropTarget(const QDropEvent* event) const {
  const QModelIndex at = indexAt(event->position().toPoint());
  if (!at.isValid() || !canDropOn || !canDropOn(at.row())) return -1;
  return at.row();
}

bool ChapterView::dropAllowed(const QDropEvent* event) const { return dropTarget(event) >= 0; }

void ChapterView::dropRows(const QDropEvent* event) {
  if (dropOn) dropOn(dropTarget(event));
}

}  // namespace tml::gui
