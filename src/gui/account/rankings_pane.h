#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "account/portal_feed.h"

class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace tml::gui {

class AccountFeature;
class FeatureShell;

// The pane "小说榜单": the ranking tree built from the service's rankings
// page (root, groups, links), and the page of the chosen entry in the
// embedded browser. Built the first time the pane is shown and again by
// "刷新" in that pane.
class RankingsPane : public QObject {
  Q_OBJECT
 public:
  RankingsPane(AccountFeature& feature, FeatureShell& shell);

  QStandardItemModel* model() const { return m_model; }
  // drawtoptree: the root at once, the groups when the page has arrived.
  void drawtoptree();
  // toptreeview: the chosen link's page, or the rankings start page.
  void toptreeview();
  // The address toptreeview last showed.
  const QString& shownAddress() const { return m_shownAddress; }

 Q_SIGNALS:
  // drawtoptree has ended, for tests.
  void treeDrawn();

 private:
  void fill(const std::vector<account::RankGroup>& groups);

  AccountFeature& m_feature;
  FeatureShell& m_shell;
  QTreeView* m_view;
  QStandardItemModel* m_model;
  QStandardItem* m_selectedLink = nullptr;
  QString m_shownAddress;
  bool m_drawing = false;
};

}  // namespace tml::gui
