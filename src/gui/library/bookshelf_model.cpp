/*
 * Presents the bookshelf tree to Qt views. Each node owns its children through unique_ptr, and
 * each model index carries its node as the internal pointer. m_books maps each book id to its
 * node, so book lookups skip the tree walk. Each structural change is wrapped in the matching
 * begin and end notification; between beginBuild and endBuild, append skips the per-row notices
 * because the whole build is one reset. Drags carry a node as level and id text, which decode
 * resolves against the live tree.
 */
#include "library/bookshelf_model.h"

#include <QFont>
#include <QMimeData>
#include <algorithm>

#include "app/icons.h"

namespace tml::gui {

// The row is found by a linear search of the parent's children; the root is always row 0.
int ShelfNode::row() const {
  if (!parent) return 0;
  const auto& c = parent->children;
  auto it = std::find_if(c.begin(), c.end(), [this](const auto& p) { return p.get() == this; });
  return static_cast<int>(it - c.begin());
}

BookshelfModel::BookshelfModel(QObject* parent) : QAbstractItemModel(parent) {}
BookshelfModel::~BookshelfModel() = default;

ShelfNode* BookshelfModel::nodeAt(const QModelIndex& index) const {
  return index.isValid() ? static_cast<ShelfNode*>(index.internalPointer()) : nullptr;
}

QModelIndex BookshelfModel::indexOf(const ShelfNode* node) const {
  if (!node) return {};
  // Each call pays the linear row search in row().
  return createIndex(node->row(), 0, const_cast<ShelfNode*>(node));
}

ShelfNode* BookshelfModel::bookNode(library::Id bookId) const {
  auto it = m_books.find(bookId);
  return it == m_books.end() ? nullptr : it->second;
}

ShelfNode* BookshelfModel::reset(const QString& rootText) {
  beginResetModel();
  // The map is emptied inside the reset bracket, before the old tree's nodes are destroyed by the
  // replacement.
  m_books.clear();
  m_root = std::make_unique<ShelfNode>();
  m_root->text = rootText;
  endResetModel();
  return m_root.get();
}

void BookshelfModel::beginBuild() {
  beginResetModel();
  m_building = true;
}

void BookshelfModel::endBuild() {
  m_building = false;
  endResetModel();
}

ShelfNode* BookshelfModel::append(ShelfNode* parent, ShelfLevel level, const TPItem& item,
                                  const QString& text, bool bold) {
  auto node = std::make_unique<ShelfNode>();
  node->level = level;
  node->item = item;
  node->text = text;
  node->bold = bold;
  node->parent = parent;
  ShelfNode* raw = node.get();
  // A node always goes last, so its row is the current child count, e.g. 3 for a category that
  // already has 3 books.
  const int row = static_cast<int>(parent->children.size());
  if (!m_building) beginInsertRows(indexOf(parent), row, row);
  parent->children.push_back(std::move(node));
  // emplace keeps the first entry, so a second node with an existing book id is not put in the
  // map.
  if (level == ShelfLevel::Book) m_books.emplace(item.id, raw);
  if (!m_building) endInsertRows();
  return raw;
}

void BookshelfModel::forget(ShelfNode* node) {
  if (node->isBook()) {
    auto it = m_books.find(node->item.id);
    // An entry is erased only when it points at this node, which matches emplace keeping the first
    // node of an id.
    if (it != m_books.end() && it->second == node) m_books.erase(it);
  }
  for (auto& c : node->children) forget(c.get());
}

void BookshelfModel::remove(ShelfNode* node) {
  // The root has no parent and is never removed.
  if (!node || !node->parent) return;
  ShelfNode* parent = node->parent;
  const int row = node->row();
  beginRemoveRows(indexOf(parent), row, row);
  // Map entries of the node and of all its descendants go before erase destroys them.
  forget(node);
  parent->children.erase(parent->children.begin() + row);
  endRemoveRows();
}

void BookshelfModel::moveBefore(ShelfNode* s, ShelfNode* t) {
  if (!s || !t || s == t || !t->parent) return;
  ShelfNode* from = s->parent;
  ShelfNode* to = t->parent;
  const int src = s->row();
  const int dst = t->row();
  // Already immediately before t.
  if (from == to && (dst == src || dst == src + 1)) return;
  beginMoveRows(indexOf(from), src, src, indexOf(to), dst);
  auto owned = std::move(from->children[static_cast<size_t>(src)]);
  from->children.erase(from->children.begin() + src);
  // Erasing s first shifts later siblings up. With s at 1 and t at 4 under one parent, t is then
  // at 3, and inserting at 3 puts s right before it.
  const int insertAt = (from == to && src < dst) ? dst - 1 : dst;
  owned->parent = to;
  to->children.insert(to->children.begin() + insertAt, std::move(owned));
  endMoveRows();
}

void BookshelfModel::moveToEnd(ShelfNode* s, ShelfNode* parent) {
  if (!s || !parent || !s->parent) return;
  ShelfNode* from = s->parent;
  const int src = s->row();
  const int end = static_cast<int>(parent->children.size());
  // A node that is already the last child stays.
  if (from == parent && src == end - 1) return;
  // Qt takes the destination row as the pre-move child count to mean after the last row.
  beginMoveRows(indexOf(from), src, src, indexOf(parent), end);
  auto owned = std::move(from->children[static_cast<size_t>(src)]);
  from->children.erase(from->children.begin() + src);
  owned->parent = parent;
  parent->children.push_back(std::move(owned));
  endMoveRows();
}

void BookshelfModel::changed(ShelfNode* node) {
  const QModelIndex i = indexOf(node);
  Q_EMIT dataChanged(i, i);
}

QByteArray BookshelfModel::encode(const ShelfNode* node) const {
  // A book with id 42 encodes as "2:42".
  return QByteArray::number(static_cast<int>(node->level)) + ':' +
         QByteArray::number(static_cast<qlonglong>(node->item.id));
}

ShelfNode* BookshelfModel::decode(const QByteArray& data) const {
  const auto parts = data.split(':');
  if (parts.size() != 2 || !m_root) return nullptr;
  // Text that does not parse gives 0, the root's level, which matches neither branch and yields
  // null.
  const int level = parts[0].toInt();
  const library::Id id = parts[1].toLongLong();
  if (level == static_cast<int>(ShelfLevel::Book)) return bookNode(id);
  if (level == static_cast<int>(ShelfLevel::Category)) {
    for (auto& c : m_root->children)
      if (c->item.id == id) return c.get();
  }
  return nullptr;
}

QModelIndex BookshelfModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  // The invisible top level has exactly one row, the root node, and only once a root exists.
  if (!parent.isValid()) return (m_root && row == 0) ? createIndex(0, 0, m_root.get()) : QModelIndex();
  ShelfNode* p = nodeAt(parent);
  if (row >= static_cast<int>(p->children.size())) return {};
  return createIndex(row, 0, p->children[static_cast<size_t>(row)].get());
}

QModelIndex BookshelfModel::parent(const QModelIndex& child) const {
  ShelfNode* n = nodeAt(child);
  return (n && n->parent) ? indexOf(n->parent) : QModelIndex();
}

int BookshelfModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return m_root ? 1 : 0;
  if (parent.column() != 0) return 0;
  // Only column 0 has children, matching the single column.
  return static_cast<int>(nodeAt(parent)->children.size());
}

int BookshelfModel::columnCount(const QModelIndex&) const { return 1; }

QVariant BookshelfModel::data(const QModelIndex& index, int role) const {
  const ShelfNode* n = nodeAt(index);
  if (!n) return {};
  switch (role) {
    case Qt::DisplayRole:
      return n->text;
    case Qt::DecorationRole:
      switch (n->level) {
        case ShelfLevel::Root:
          return listIcon(ListIcon::Shelf);
        case ShelfLevel::Category:
          return listIcon(ListIcon::Category);
        case ShelfLevel::Book:
          return listIcon(n->updating ? ListIcon::BookUpdating : ListIcon::Book);
      }
      return {};
    case Qt::FontRole:
      if (n->bold) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::ToolTipRole:
      // The tooltip joins name and author only for a book that has an author.
      return n->isBook() && !n->item.authorname.isEmpty()
                 ? n->item.name + QStringLiteral(" / ") + n->item.authorname
                 : QVariant();
    default:
      return {};
  }
}

Qt::ItemFlags BookshelfModel::flags(const QModelIndex& index) const {
  const ShelfNode* n = nodeAt(index);
  // An index with no node, such as empty space in the view, still takes drops.
  if (!n) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
  // The root can take drops but cannot be dragged.
  if (n->isCategory() || n->isBook()) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList BookshelfModel::mimeTypes() const { return {QString::fromLatin1(kMimeType)}; }

QMimeData* BookshelfModel::mimeData(const QModelIndexList& indexes) const {
  // Only the first selected index is encoded; a drag always carries a single node.
  if (indexes.isEmpty() || !nodeAt(indexes.first())) return nullptr;
  auto* mime = new QMimeData;
  // The caller takes ownership of the returned QMimeData, as Qt's drag handling does.
  mime->setData(QString::fromLatin1(kMimeType), encode(nodeAt(indexes.first())));
  return mime;
}

// Drops only move nodes; copying is not offered.
Qt::DropActions BookshelfModel::supportedDropActions() const { return Qt::MoveAction; }

}  // namespace tml::gui
