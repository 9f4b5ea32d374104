#pragma once

#include <QDialog>
#include <atomic>
#include <functional>

#include "search/search_set_editor.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tml::account {
class Account;
}

namespace tml::gui {

class FeatureShell;
class SearchSetModel;
class SearchSetView;

// What "上传" and "下载" need of the account feature.
struct SearchSetAccount {
  // checklogin: opens the login dialog when nobody is logged in; afterwards
  // the logged-in account, or null when nobody is.
  std::function<const account::Account*()> checklogin;
  // The service refused the login ("<loginfail>"): the account feature's
  // notice and its login dialog.
  std::function<void()> loginRefused;
};

// Tbssform, "搜索配置": which websites a book search asks and in which order,
// kept in db/searchset.dat. A thin window over SearchSetEditor.
class SearchSetDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SearchSetDialog(FeatureShell& shell);
  ~SearchSetDialog() override;

  // Shows the window modally, starting from the stored selection.
  void showModal();
  // Until this is given, "上传" and "下载" stay disabled.
  void setAccount(SearchSetAccount account);

  const search::SearchSetEditor& editor() const { return m_editor; }

  void refresh();   // 刷新重置
  void save();      // 保存
  void upload();    // 上传
  void download();  // 下载
  void find();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void buildLayout();
  // Shows the editor's rows again, with its selected row.
  void showRows();
  void rowClicked(const QModelIndex& index);
  // A service request, run beside the window while it keeps handling events.
  void runRequest(const std::function<void()>& request);

  FeatureShell& m_shell;
  search::SearchSetEditor m_editor;
  SearchSetAccount m_account;
  SearchSetModel* m_model = nullptr;
  SearchSetView* m_list = nullptr;
  QLineEdit* m_findText = nullptr;
  QPushButton* m_findButton = nullptr;
  QCheckBox* m_all = nullptr;
  QPushButton* m_invert = nullptr;
  QPushButton* m_byEnabled = nullptr;
  QPushButton* m_refresh = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_upload = nullptr;
  QPushButton* m_download = nullptr;
  // Ends a service request early when the window closes.
  std::atomic<bool> m_cancel{false};
  bool m_busy = false;
};

}  // namespace tml::gui
