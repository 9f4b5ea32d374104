/*
 * Shows the rows of a NetShelfList as a four-column table for NetShelfView. data reads each row's
 * book texts and tick straight from the list, and setData writes a first-column tick back into it.
 * reload resets the whole model so that attached views read the list again after any other change
 * to it. A drag packs only a row number under kMimeType.
 */
#include "account/net_shelf_model.h"

#include <QMimeData>

namespace tml::gui {

namespace {

// Maps a column to the book field shown in it; any column other than the three named ones yields
// bookName.
const std::string& cell(const account::NetBook& b, int column) {
  switch (column) {
    case account::NetShelfList::authorName:
      return b.authorName;
    case account::NetShelfList::typeName:
      return b.typeName;
    case account::NetShelfList::muluUrl:
      return b.muluUrl;
    default:
      return b.bookName;
  }
}

}  // namespace

NetShelfModel::NetShelfModel(account::NetShelfList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list) {}

void NetShelfModel::reload() {
  // The reset is empty because the list is changed elsewhere. begin and end only make attached
  // views drop their state and query rowCount and data again.
  beginResetModel();
  endResetModel();
}

int NetShelfModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_list.rows().size());
}

int NetShelfModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant NetShelfModel::data(const QModelIndex& index, int role) const {
  // Rejects a stale index whose row is past the list's current size, so the rows() lookup below
  // stays in range.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& row = m_list.rows()[static_cast<size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return QString::fromStdString(cell(row.book, index.column()));
  // Only column 0 has a check state; other columns return nothing for this role, so no box is
  // drawn there.
  if (role == Qt::CheckStateRole && index.column() == 0) return row.ticked ? Qt::Checked : Qt::Unchecked;
  return {};
}

bool NetShelfModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only column-0 ticks can be edited; edits to the texts, and rows past the end, return false.
  if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= rowCount()) return false;
  m_list.setTicked(static_cast<size_t>(index.row()), value.toInt() == Qt::Checked);
  // Only the check-state role is reported as changed, since the texts stay the same.
  Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

QVariant NetShelfModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const captions[] = {"书名", "作者", "分类", "下载地址"};
  return section >= 0 && section < 4 ? QString::fromUtf8(captions[section]) : QVariant();
}

Qt::ItemFlags NetShelfModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
                    Qt::ItemNeverHasChildren;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QStringList NetShelfModel::mimeTypes() const { return {QString::fromLatin1(kMimeType)}; }

QMimeData* NetShelfModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* mime = new QMimeData;
  // Only the first index's row is carried, so a selection spanning several cells drags the row of
  // its first index. An empty index list returns null and no drag starts.
  mime->setData(QString::fromLatin1(kMimeType), QByteArray::number(indexes.first().row()));
  return mime;
}

NetShelfView::NetShelfView(QWidget* parent) : GridRowView(NetShelfModel::kMimeType, parent) {}

}  // namespace tml::gui
