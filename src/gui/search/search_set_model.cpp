#include "search/search_set_model.h"

#include <QMimeData>

#include "text/codec.h"

namespace tml::gui {

namespace {

QString fromGbk(const std::string& s) { return QString::fromStdString(text::gbkToUtf8(s)); }

}  // namespace

SearchSetModel::SearchSetModel(search::SearchSetEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), m_editor(editor) {}

void SearchSetModel::reload() {
  beginResetModel();
  endResetModel();
}

int SearchSetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_editor.rows().size());
}

int SearchSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant SearchSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& row = m_editor.rows()[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) return fromGbk(index.column() == 0 ? row.name : row.address);
  if (role == Qt::CheckStateRole && index.column() == 0) return row.ticked ? Qt::Checked : Qt::Unchecked;
  return {};
}

bool SearchSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
  m_editor.setTicked(static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
  Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

QVariant SearchSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral("网站") : QStringLiteral("地址");
}

Qt::ItemFlags SearchSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QStringList SearchSetModel::mimeTypes() const { return {QString::fromLatin1(kMimeType)}; }

QMimeData* SearchSetModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kMimeType), QByteArray::number(indexes.first().row()));
  return mime;
}

SearchSetView::SearchSetView(QWidget* parent) : GridRowView(SearchSetModel::kMimeType, parent) {}

}  // namespace tml::gui
