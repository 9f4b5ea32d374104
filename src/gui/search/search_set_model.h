#pragma once

#include <QAbstractTableModel>
#include <QTreeView>
#include <functional>

#include "library/grid_row_view.h"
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

// The list's view (see GridRowView).
class SearchSetView : public GridRowView {
  Q_OBJECT
 public:
  explicit SearchSetView(QWidget* parent);
};

}  // namespace tml::gui
