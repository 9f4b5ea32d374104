#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "account/net_shelf_list.h"
#include "library/grid_row_view.h"

namespace tml::gui {

// The rows of "我的网络书架" over the core list: a check box in the first
// column, the four texts read-only. A tick made in the view goes straight to
// the list; a change made to the list is shown by reload().
class NetShelfModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr const char* kMimeType = "application/x-tomeloft-net-shelf-row";

  explicit NetShelfModel(account::NetShelfList& list, QObject* parent = nullptr);

  void reload();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

 private:
  account::NetShelfList& m_list;
};

// The list's view (see GridRowView).
class NetShelfView : public GridRowView {
  Q_OBJECT
 public:
  explicit NetShelfView(QWidget* parent);
};

}  // namespace tml::gui
