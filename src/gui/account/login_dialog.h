#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tml::gui {

class AccountFeature;
class FeatureShell;

// The login dialog "用户登录": the remembered names, the password, "记住账号",
// "登陆" and "清除", the registration and lost-password links and a close
// picture. The request runs off the user-interface thread; "登陆" stays
// disabled meanwhile.
class LoginDialog : public QDialog {
  Q_OBJECT
 public:
  LoginDialog(AccountFeature& feature, FeatureShell& shell);

  // getuserlist: the name list from userlist, both fields emptied.
  void getuserlist();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void dengl();
  void qingchu();
  void openServicePage(const char* page);

  AccountFeature& m_feature;
  FeatureShell& m_shell;
  QComboBox* m_user = nullptr;
  QLineEdit* m_pass = nullptr;
  QCheckBox* m_remuser = nullptr;
  QPushButton* m_loginb = nullptr;
};

}  // namespace tml::gui
