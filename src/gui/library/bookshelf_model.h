#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

#include "library/library_types.h"

namespace tml::gui {

// The record on every category and book node of the bookshelf tree.
struct TPItem {
  library::Id id = 0;
  QString name;
  QString authorname;
  QString muluurl;
  int downtype = 0;
  int noreadcount = 0;
};

// The depth of a node in the bookshelf tree.
enum class ShelfLevel { Root = 0, Category = 1, Book = 2 };

// A node of the bookshelf tree. Its icon follows from its level and, for a
// book, from whether the book is being updated.
struct ShelfNode {
  ShelfLevel level = ShelfLevel::Root;
  TPItem item;
  QString text;
  bool bold = false;
  bool updating = false;  // a book whose download runs
  ShelfNode* parent = nullptr;
  std::vector<std::unique_ptr<ShelfNode>> children;

  bool isCategory() const { return level == ShelfLevel::Category; }
  bool isBook() const { return level == ShelfLevel::Book; }
  int row() const;
};

// The tree as a Qt model. Nodes are created once and changed in place; a
// book's node is found by id in constant time.
class BookshelfModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  static constexpr const char* kMimeType = "application/x-tomeloft-shelf-node";

  explicit BookshelfModel(QObject* parent = nullptr);
  ~BookshelfModel() override;

  ShelfNode* root() const { return m_root.get(); }
  ShelfNode* nodeAt(const QModelIndex& index) const;
  QModelIndex indexOf(const ShelfNode* node) const;
  ShelfNode* bookNode(library::Id bookId) const;

  // Removes everything and makes the root; returns it.
  ShelfNode* reset(const QString& rootText);
  // For building a large tree at once: nodes appended between beginBuild and
  // endBuild are announced as one reset.
  void beginBuild();
  void endBuild();
  ShelfNode* append(ShelfNode* parent, ShelfLevel level, const TPItem& item, const QString& text, bool bold);
  void remove(ShelfNode* node);
  // Places s immediately before t (under t's parent), or as the last child of
  // parent when t is null.
  void moveBefore(ShelfNode* s, ShelfNode* t);
  void moveToEnd(ShelfNode* s, ShelfNode* parent);
  void changed(ShelfNode* node);

  // Encodes a node for a drag ("<level>:<id>") and finds it again.
  QByteArray encode(const ShelfNode* node) const;
  ShelfNode* decode(const QByteArray& data) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override;

 private:
  void forget(ShelfNode* node);

  std::unique_ptr<ShelfNode> m_root;
  std::unordered_map<library::Id, ShelfNode*> m_books;
  bool m_building = false;
};

}  // namespace tml::gui
