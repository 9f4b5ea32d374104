/*
 * Builds the network-shelf dialog around a NetShelfList working copy, shown through NetShelfModel
 * in a NetShelfView. Each button, box and header handler changes the list first and then calls
 * redraw. redraw resets the model and puts the list's selected row back on the view.
 * selectionChanged writes the user's selections into the list, but not while redraw itself is
 * moving them. refresh and save run a request only when the feature is not busy and checklogin
 * passes; refresh also runs one event-loop turn after each showing.
 */
#include "account/net_shelf_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "account/account_feature.h"
#include "account/net_shelf_model.h"
#include "app/feature_shell.h"

namespace tml::gui {

namespace {

// Passes the length explicitly, so the view needs no terminating null.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  // With auto-default off, no button becomes the default for Enter; Enter in the find box reaches
  // find through returnPressed instead.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

NetShelfWindow::NetShelfWindow(AccountFeature& feature, FeatureShell& shell)
    : QDialog(shell.window()), m_feature(feature), m_shell(shell) {
  setObjectName(QStringLiteral("Twebstack"));
  setWindowTitle(QStringLiteral("我的网络书架"));
  setModal(true);
  resize(600, 420);

  m_model = new NetShelfModel(m_list, this);
  m_view = new NetShelfView(this);
  m_view->setObjectName(QStringLiteral("stacklist"));
  m_view->setModel(m_model);
  // Initial widths in pixels for the four columns, in header order.
  const int widths[] = {100, 100, 100, 144};
  for (int c = 0; c < 4; ++c) m_view->header()->resizeSection(c, widths[c]);
  // The view reports a drag as a (from, onto) row pair; moveRow checks the pair and applies it to
  // the list.
  m_view->moveRow = [this](int from, int onto) { moveRow(from, onto); };
  // A header click sorts by that section's column, with the direction taken from the window's
  // single toggle.
  connect(m_view->header(), &QHeaderView::sectionClicked, this, &NetShelfWindow::sortBy);
  connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &NetShelfWindow::selectionChanged);

  m_findBox = new QLineEdit(this);
  m_findBox->setObjectName(QStringLiteral("findBox"));
  m_findBox->setPlaceholderText(QStringLiteral("书名或作者"));
  auto* findb = button(QStringLiteral("搜索"), "findb", this);
  m_tickAll = new QCheckBox(QStringLiteral("全选"), this);
  m_tickAll->setObjectName(QStringLiteral("tickAll"));
  auto* invertb = button(QStringLiteral("反选"), "invertb", this);
  auto* refreshb = button(QStringLiteral("刷新"), "refreshb", this);
  auto* downb = button(QStringLiteral("下载"), "downb", this);
  auto* downAllb = button(QStringLiteral("下载全部"), "downAllb", this);
  auto* delb = button(QStringLiteral("删除"), "delb", this);
  auto* delAllb = button(QStringLiteral("删除全部"), "delAllb", this);
  auto* saveb = button(QStringLiteral("保存"), "saveb", this);
  auto* hint = new QLabel(QStringLiteral("提示：数据调整后需要保存才能生效!"), this);
  hint->setObjectName(QStringLiteral("hint"));
  hint->setStyleSheet(QStringLiteral("color: #b03020;"));

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("查找："), this));
  top->addWidget(m_findBox, 1);
  top->addWidget(findb);
  top->addSpacing(16);
  top->addWidget(m_tickAll);
  top->addWidget(invertb);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(hint, 1);
  for (QPushButton* b : {refreshb, downb, downAllb, delb, delAllb, saveb}) bottom->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_view, 1);
  layout->addLayout(bottom);

  connect(findb, &QPushButton::clicked, this, &NetShelfWindow::find);
  connect(m_findBox, &QLineEdit::returnPressed, this, &NetShelfWindow::find);
  // Checking "全选" ticks every row and unchecking it unticks every row. refresh resets the box with
  // its signals blocked, so that reset does not untick the list again.
  connect(m_tickAll, &QCheckBox::toggled, this, [this](bool on) {
    m_list.tickAll(on);
    redraw();
  });
  // Flips each row's tick and leaves "全选" as it is.
  connect(invertb, &QPushButton::clicked, this, [this] {
    m_list.invertTicks();
    redraw();
  });
  connect(refreshb, &QPushButton::clicked, this, &NetShelfWindow::refresh);
  connect(downb, &QPushButton::clicked, this, [this] { download(false); });
  connect(downAllb, &QPushButton::clicked, this, [this] { download(true); });
  connect(delb, &QPushButton::clicked, this, [this] { remove(false); });
  connect(delAllb, &QPushButton::clicked, this, [this] { remove(true); });
  connect(saveb, &QPushButton::clicked, this, &NetShelfWindow::save);
}

void NetShelfWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // After the window is on screen, so it shows while the list loads.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) refresh();
  });
}

void NetShelfWindow::refresh() {
  // Returns without touching the list while a request is running or when the login check fails, so
  // the rows already shown stay.
  if (m_feature.busy() || !m_feature.checklogin()) return;
  // The list is cleared and redrawn before the request, so the view is empty while the request
  // runs.
  m_list.clear();
  {
    // A fresh list has no ticks, so neither has "全选".
    const QSignalBlocker quiet(m_tickAll);
    m_tickAll->setChecked(false);
  }
  redraw();
  const auto ep = m_feature.endpoint();
  const std::string name = m_feature.account().name();
  // Only the copied endpoint and name go into the work. An empty outer result leaves the list
  // empty with no message. An empty inner result reports kOperationFailed.
  const auto books = m_feature.request([ep, name] { return account::fetchStack(ep, name); });
  if (books) {
    if (*books)
      m_list.reset(**books);
    else
      m_shell.tsxx(qs(account::kOperationFailed));
  }
  redraw();
  // Emitted on every path past the early return, including after a failure.
  Q_EMIT refreshed();
}

void NetShelfWindow::download(bool all) {
  // The books are handed to the feature; the shelf list keeps all its rows.
  m_feature.addNetBooks(all ? m_list.books() : m_list.tickedBooks());
}

void NetShelfWindow::remove(bool all) {
  // Nothing changes unless the user confirms. Deleting changes only the working copy, which
  // reaches the service only through save.
  if (!m_shell.qrxx(qs(all ? account::kDeleteAllConfirm : account::kDeleteTickedConfirm))) return;
  if (all)
    m_list.clear();
  else
    m_list.removeTicked();
  redraw();
}

void NetShelfWindow::save() {
  if (m_feature.busy() || !m_feature.checklogin()) return;
  const auto ep = m_feature.endpoint();
  const auto who = m_feature.snapshot();
  // A copy of the rows as they are now is what the work sends.
  const std::vector<account::NetBook> books = m_list.books();
  const auto kind = m_feature.request([&] { return account::saveStack(ep, *who, books); });
  if (!kind) return;
  // loginFail goes to the feature's loginFailed; ok and failed each show their own message.
  switch (*kind) {
    case account::ReplyKind::ok:
      m_shell.tsxx(qs(account::kSaveDone));
      break;
    case account::ReplyKind::loginFail:
      m_feature.loginFailed();
      break;
    case account::ReplyKind::failed:
      m_shell.tsxx(qs(account::kSaveFailed));
      break;
  }
}

void NetShelfWindow::find() {
  // On a match, redraw shows the list's new state, including its selected row. Otherwise kNoMatch
  // is shown and nothing is redrawn.
  if (m_list.find(m_findBox->text().toStdString())) {
    redraw();
    return;
  }
  m_shell.tsxx(qs(account::kNoMatch));
}

void NetShelfWindow::sortBy(int column) {
  // Only the four model columns can be sorted; the cast relies on section numbers matching
  // NetShelfList::Column values.
  if (column < 0 || column > 3) return;
  m_list.sortBy(static_cast<account::NetShelfList::Column>(column), m_sortToggle);
  redraw();
}

void NetShelfWindow::moveRow(int from, int onto) {
  // Negative rows are dropped before the size_t cast, which would turn -1 into a huge index. The
  // view is redrawn only when move reports a change.
  if (from < 0 || onto < 0) return;
  if (m_list.move(static_cast<size_t>(from), static_cast<size_t>(onto))) redraw();
}

void NetShelfWindow::redraw() {
  // The list holds the selection; the view follows it after every change.
  m_redrawing = true;
  m_model->reload();
  // If the list has no selected row, the view keeps the empty selection left by the model reset.
  if (const auto row = m_list.selected()) {
    const QModelIndex i = m_model->index(static_cast<int>(*row), 0);
    m_view->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(i);
  }
  m_redrawing = false;
}

void NetShelfWindow::selectionChanged() {
  if (m_redrawing) return;
  const QModelIndexList rows = m_view->selectionModel()->selectedRows();
  // Only the first selected row is kept; an empty selection clears the list's selection.
  m_list.select(rows.isEmpty() ? std::nullopt : std::optional<std::size_t>(rows.first().row()));
}

}  // namespace tml::gui
