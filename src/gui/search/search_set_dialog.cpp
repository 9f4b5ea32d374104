/*
 * Runs the search-rule window on top of a SearchSetEditor that holds the rows, the ticks and the
 * selection. Each button or header click changes the editor first and then calls showRows, which
 * reloads the model and moves the view to the selected row. Save and refresh go through the
 * program's paths. Upload and download go to the service through runRequest, which disables the
 * action buttons while a request runs. The account callbacks and the m_busy flag guard these two
 * actions, and closing the window sets m_cancel.
 */
#include "search/search_set_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/account.h"
#include "account/portal_feed.h"
#include "app/feature_shell.h"
#include "app/off_ui_thread.h"
#include "search/search_rule.h"
#include "search/search_set_model.h"
#include "text/codec.h"

namespace tml::gui {

SearchSetDialog::SearchSetDialog(FeatureShell& shell) : QDialog(shell.window()), m_shell(shell) {
  setObjectName(QStringLiteral("Tbssform"));
  setWindowTitle(QStringLiteral("搜索配置"));
  setModal(true);
  buildLayout();
  // The model is built over m_editor, so it reflects the editor's rows and the editor must outlive
  // it. Both belong to this dialog.
  m_model = new SearchSetModel(m_editor, this);
  m_list->setModel(m_model);
  m_list->setColumnWidth(0, 200);
  m_list->setColumnWidth(1, 220);
  // A drag in the view reorders the editor's rows, and the model is reloaded afterwards.
  m_list->moveRow = [this](int from, int onto) {
    m_editor.moveRow(static_cast<std::size_t>(from), static_cast<std::size_t>(onto));
    showRows();
  };
  connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // An invalid current index, for example after the model resets, leaves the editor's
            // selection alone.
            if (current.isValid()) m_editor.select(static_cast<std::size_t>(current.row()));
          });
  connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    // Sorting is done by the editor, not by the view, so the row order the editor saves matches
    // what is shown.
    m_editor.sortByColumn(column);
    showRows();
  });
  connect(m_findButton, &QPushButton::clicked, this, &SearchSetDialog::find);
  connect(m_findText, &QLineEdit::returnPressed, this, &SearchSetDialog::find);
  connect(m_all, &QCheckBox::toggled, this, [this](bool on) {
    m_editor.setAllTicked(on);
    showRows();
  });
  connect(m_invert, &QPushButton::clicked, this, [this] {
    m_editor.invertTicks();
    showRows();
  });
  connect(m_byEnabled, &QPushButton::clicked, this, [this] {
    m_editor.sortByEnabled();
    showRows();
  });
  connect(m_refresh, &QPushButton::clicked, this, &SearchSetDialog::refresh);
  connect(m_save, &QPushButton::clicked, this, &SearchSetDialog::save);
  connect(m_upload, &QPushButton::clicked, this, &SearchSetDialog::upload);
  connect(m_download, &QPushButton::clicked, this, &SearchSetDialog::download);
}

SearchSetDialog::~SearchSetDialog() = default;

void SearchSetDialog::buildLayout() {
  auto* hint =
      new QLabel(QStringLiteral("提示：配置调整后需要保存才能生效，上传配置后可以在其他电脑上下载！"), this);
  hint->setObjectName(QStringLiteral("hint"));
  hint->setStyleSheet(QStringLiteral("color: red;"));
  m_list = new SearchSetView(this);
  m_list->setObjectName(QStringLiteral("sslv"));

  auto button = [this](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  m_findText = new QLineEdit(this);
  m_findText->setObjectName(QStringLiteral("findText"));
  m_findButton = button(QStringLiteral("搜索"), "findButton");
  m_all = new QCheckBox(QStringLiteral("全选"), this);
  m_all->setObjectName(QStringLiteral("selectAll"));
  m_invert = button(QStringLiteral("反选"), "invert");
  m_byEnabled = button(QStringLiteral("按启用排序"), "byEnabled");
  m_refresh = button(QStringLiteral("刷新重置"), "refresh");
  m_save = button(QStringLiteral("保存"), "save");
  m_upload = button(QStringLiteral("上传"), "upload");
  m_download = button(QStringLiteral("下载"), "download");
  // The service exchange needs the account; without it the buttons wait.
  m_upload->setEnabled(false);
  m_download->setEnabled(false);

  auto* findRow = new QHBoxLayout;
  findRow->addWidget(m_findText, 1);
  findRow->addWidget(m_findButton);
  findRow->addSpacing(12);
  findRow->addWidget(m_all);
  findRow->addWidget(m_invert);
  findRow->addWidget(m_byEnabled);

  auto* actions = new QHBoxLayout;
  actions->addWidget(m_refresh);
  actions->addStretch(1);
  actions->addWidget(m_upload);
  actions->addWidget(m_download);
  actions->addSpacing(12);
  actions->addWidget(m_save);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(m_list, 1);
  layout->addLayout(findRow);
  layout->addLayout(actions);
  resize(480, 460);
}

void SearchSetDialog::showModal() {
  // Each opening reloads the stored selection, so unsaved changes from an earlier opening are
  // lost.
  refresh();
  if (!isVisible()) exec();
}

void SearchSetDialog::setAccount(SearchSetAccount account) {
  m_account = std::move(account);
  // An empty checklogin function keeps both buttons disabled.
  const bool usable = static_cast<bool>(m_account.checklogin);
  m_upload->setEnabled(usable);
  m_download->setEnabled(usable);
}

void SearchSetDialog::showRows() {
  // A reload resets the view's current row, so the loop below restores it from the editor: it uses
  // the first row marked selected. With none marked, no row is made current.
  m_model->reload();
  const auto& rows = m_editor.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].selected) continue;
    const QModelIndex index = m_model->index(static_cast<int>(i), 0);
    m_list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
    break;
  }
}

void SearchSetDialog::refresh() {
  // Reads the stored rules again, dropping any unsaved changes in the editor.
  m_editor.refresh(m_shell.paths());
  showRows();
}

void SearchSetDialog::save() {
  if (m_editor.save(m_shell.paths()))
    m_shell.tsxx(QStringLiteral("搜索配置保存失败！"));
  else
    m_shell.tsxx(QString::fromUtf8(search::SearchSetEditor::kSaved.data(),
                                   static_cast<int>(search::SearchSetEditor::kSaved.size())));
}

void SearchSetDialog::find() {
  // When nothing matches, the view and the focus stay as they were.
  if (m_editor.find(m_findText->text().toStdString())) {
    showRows();
    m_list->setFocus(Qt::OtherFocusReason);
  }
}

// runRequest returns only after request has finished, while the window keeps handling events. The
// four buttons are disabled for that time, and m_busy turns away clicks that still arrive.
void SearchSetDialog::runRequest(const std::function<void()>& request) {
  m_busy = true;
  for (QWidget* w : std::initializer_list<QWidget*>{m_upload, m_download, m_save, m_refresh})
    w->setEnabled(false);
  // Cleared before each request, so a cancel from an earlier close does not stop this one.
  m_cancel.store(false);
  runOffUiThread(request, &m_cancel);
  for (QWidget* w : std::initializer_list<QWidget*>{m_upload, m_download, m_save, m_refresh})
    w->setEnabled(true);
  m_busy = false;
}

void SearchSetDialog::upload() {
  // The guard also stops a second request starting while one is already running.
  if (m_busy || !m_account.checklogin) return;
  const account::Account* who = m_account.checklogin();
  // checklogin may open the login dialog. If nobody is logged in afterwards, nothing is sent.
  if (!who || !who->loggedIn()) return;
  const account::ServiceEndpoint endpoint{m_shell.serviceAddress(QString()).toStdString(), 30000,
                                          &m_shell.settings(), &m_cancel};
  // The rows as shown, saved or not.
  const account::FormFields credentials = account::credentialFields(*who);
  // The editor's text is GBK and is converted to UTF-8 for the request.
  const std::string selection = text::gbkToUtf8(m_editor.selectionText());
  account::ReplyKind kind = account::ReplyKind::failed;
  // kind starts as failed, so a request that ends without setting it reports failure.
  runRequest([&] { kind = account::uploadSearchSet(endpoint, credentials, selection); });
  if (kind == account::ReplyKind::ok) {
    m_shell.tsxx(QStringLiteral("上传成功!"));
  } else if (kind == account::ReplyKind::loginFail) {
    // If no loginRefused handler is set, a refused login shows no message.
    if (m_account.loginRefused) m_account.loginRefused();
  } else {
    m_shell.tsxx(QStringLiteral("上传失败!"));
  }
}

void SearchSetDialog::download() {
  if (m_busy || !m_account.checklogin) return;
  const account::Account* who = m_account.checklogin();
  if (!who || !who->loggedIn()) return;
  const account::ServiceEndpoint endpoint{m_shell.serviceAddress(QString()).toStdString(), 30000,
                                          &m_shell.settings(), &m_cancel};
  // The name is copied before the request, so the request does not read the account while it runs.
  const std::string name = who->name();
  std::optional<std::string> selection;
  runRequest([&] { selection = account::downloadSearchSet(endpoint, name); });
  // The reply's line breaks separate the lines of the selection; a file that
  // cannot be written leaves everything as it was, like a failed request.
  if (!selection ||
      search::writeSearchSet(m_shell.paths(), search::selectionFileText(text::utf8ToGbk(*selection)))) {
    m_shell.tsxx(QStringLiteral("操作失败!"));
    return;
  }
  // Reloads the editor from the file just written, so the window shows the downloaded selection.
  refresh();
  m_shell.tsxx(QStringLiteral("下载成功!"));
}

void SearchSetDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A hide by the window system, such as minimising, does not cancel a running request.
  if (!event->spontaneous()) m_cancel.store(true);
}

}  // namespace tml::gui
