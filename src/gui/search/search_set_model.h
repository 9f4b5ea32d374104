#pragma once

#include <QAbstractTableModel>
#include <QTreeView>
#include <functional>

#include "library/row_move_view.h"
#include "search/search_set_editor.h"

namespace tml::gui {

// The rows of the search-rule editor's working copy: "网站" with the tick and
// "地址". Every change goes through the editor; reload() shows its rows anew.
class SearchSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr const char* kMimeType = "application/x-tomeloft-search-rule-row";

  SearchSetModel(search::SearchSetEditor& editor, QObject* parent);

  void reload();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

 private:
  search::SearchSetEditor& m_editor;
};

// The editor's list: whole rows, one selected at a time, and a row dragged
// onto another moves to just before it.
class SearchSetView : public RowMoveView {
  Q_OBJECT
 public:
  explicit SearchSetView(QWidget* parent);
  // Carries out a drop of row `from` on row `onto`.
  std::function<void(int from, int onto)> moveRow;

 protected:
  bool dropAllowed(const QDropEvent* event) const override;
  void dropRows(const QDropEvent* event) override;

 private:
  int draggedRow(const QDropEvent* event) const;
  int dropTarget(const QDropEvent* event) const;
};

}  // namespace tml::gui
