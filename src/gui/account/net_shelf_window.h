#pragma once

#include <QDialog>

#include "account/net_shelf_list.h"

class QCheckBox;
class QLineEdit;

namespace tml::gui {

class AccountFeature;
class FeatureShell;
class NetShelfModel;
class NetShelfView;

// The window "我的网络书架": the network shelf as a working copy that the
// user ticks, deletes from, sorts, reorders and saves back, and from which
// books are added to the local library. Each showing reloads the list.
class NetShelfWindow : public QDialog {
  Q_OBJECT
 public:
  NetShelfWindow(AccountFeature& feature, FeatureShell& shell);

  const account::NetShelfList& list() const { return m_list; }
  NetShelfView* view() const { return m_view; }

  // "刷新"
  void refresh();
  // "下载" (ticked rows) and "下载全部"
  void download(bool all);
  // "删除" (ticked rows) and "删除全部", each after its question
  void remove(bool all);
  // "保存"
  void save();
  // The find box and its "搜索"
  void find();
  // A header click on column k
  void sortBy(int column);
  // A row dragged onto another
  void moveRow(int from, int onto);

 Q_SIGNALS:
  // A "刷新" has ended (with or without rows), for tests.
  void refreshed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redraw();
  void selectionChanged();

  AccountFeature& m_feature;
  FeatureShell& m_shell;
  account::NetShelfList m_list;
  // One direction toggle for the whole run: the window is created once.
  account::SortToggle m_sortToggle;
  NetShelfModel* m_model = nullptr;
  NetShelfView* m_view = nullptr;
  QLineEdit* m_findBox = nullptr;
  QCheckBox* m_tickAll = nullptr;
  bool m_redrawing = false;
};

}  // namespace tml::gui
