/*
 * Builds the rankings tree in the shell's rankings view. drawtoptree clears the model, adds the
 * root, fetches the groups off the user-interface thread, and fill appends each group and its
 * links under the root. toptreeview runs on clicks and on changes of the current item. It marks a
 * chosen link with its selected icon and shows that link's address; for the root or a group it
 * shows the rankings start page. The tree is drawn when the pane becomes active with an empty
 * model, and on the refresh command while this pane is active.
 */
#include "account/rankings_pane.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTreeView>

#include "account/account_feature.h"
#include "app/feature_shell.h"
#include "app/icons.h"
#include "app/pane_rules.h"

namespace tml::gui {

namespace {

// kTargetRole holds a link's target and kLevelRole its Level; toptreeview reads the level to tell
// links from the root and groups.
constexpr int kTargetRole = Qt::UserRole + 1;
constexpr int kLevelRole = Qt::UserRole + 2;
enum Level { rootLevel = 0, groupLevel = 1, linkLevel = 2 };

QStandardItem* node(const QString& text, ListIcon icon, Level level) {
  auto* item = new QStandardItem(listIcon(icon), text);
  item->setEditable(false);
  item->setData(level, kLevelRole);
  return item;
}

}  // namespace

RankingsPane::RankingsPane(AccountFeature& feature, FeatureShell& shell)
    : QObject(&feature), m_feature(feature), m_shell(shell), m_view(shell.rankingsView()) {
  m_model = new QStandardItemModel(this);
  m_view->setModel(m_model);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(m_view, &QTreeView::clicked, this, [this] { toptreeview(); });
  connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { toptreeview(); });
  // The empty-model check means only the first activation fetches; later activations keep the tree
  // already built.
  connect(&shell.events(), &ShellEvents::activePaneChanged, this, [this](int pane) {
    // The pane's switch has shown the rankings start page already.
    if (pane == app::RankingsPane && m_model->rowCount() == 0) drawtoptree();
  });
  connect(shell.command(Command::refresh), &QAction::triggered, this, [this] {
    if (m_shell.activepane() == app::RankingsPane) drawtoptree();
  });
}

void RankingsPane::drawtoptree() {
  // Events are still handled while the fetch is out and can call this again; such a call returns
  // at once.
  if (m_drawing) return;
  m_drawing = true;
  // Cleared before the model is, because clear deletes the item this pointer may refer to.
  m_selectedLink = nullptr;
  m_model->clear();
  m_model->appendRow(node(QStringLiteral("小说榜单"), ListIcon::RankingRoot, rootLevel));
  const auto ep = m_feature.endpoint();
  const auto groups = runOffUiThread([ep] { return account::drawtoptree(ep); }, m_feature.cancelFlag());
  fill(groups);
  m_drawing = false;
  Q_EMIT treeDrawn();
}

void RankingsPane::fill(const std::vector<account::RankGroup>& groups) {
  QStandardItem* root = m_model->item(0);
  for (const auto& g : groups) {
    QStandardItem* group = node(QString::fromStdString(g.title), ListIcon::RankingGroup, groupLevel);
    root->appendRow(group);
    for (const auto& link : g.links) {
      QStandardItem* item = node(QString::fromStdString(link.text), ListIcon::RankingLink, linkLevel);
      item->setData(QString::fromStdString(link.target), kTargetRole);
      group->appendRow(item);
    }
  }
  // The root is expanded only when groups arrived; with an empty result it stays alone and
  // collapsed.
  if (!groups.empty()) m_view->expand(root->index());
}

void RankingsPane::toptreeview() {
  const QModelIndex current = m_view->selectionModel()->currentIndex();
  QStandardItem* item = current.isValid() ? m_model->itemFromIndex(current) : nullptr;
  // Restores the plain icon of the previously marked link once the current item has moved away.
  // The pointer is then reset and set again only for a link.
  if (m_selectedLink && m_selectedLink != item) m_selectedLink->setIcon(listIcon(ListIcon::RankingLink));
  m_selectedLink = nullptr;
  if (!item) return;
  const std::string base = m_shell.serviceAddress(QString()).toStdString();
  // Only link items carry a target. The root and groups pass null, which gives the start-page
  // address.
  if (item->data(kLevelRole).toInt() == linkLevel) {
    m_selectedLink = item;
    item->setIcon(listIcon(ListIcon::RankingLinkSelected));
    const account::RankLink link{item->text().toStdString(),
                                 item->data(kTargetRole).toString().toStdString()};
    m_shownAddress = QString::fromStdString(account::rankingAddress(base, &link));
  } else {
    m_shownAddress = QString::fromStdString(account::rankingAddress(base, nullptr));
  }
  m_shell.showPage(m_shownAddress);
}

}  // namespace tml::gui
