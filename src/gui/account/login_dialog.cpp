#include "account/login_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "account/account_feature.h"
#include "account/net_shelf_window.h"
#include "account/user_list.h"
#include "app/browser.h"
#include "app/feature_shell.h"
#include "settings/settings_table.h"

namespace tml::gui {

namespace {

QPushButton* linkButton(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFlat(true);
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(
      QStringLiteral("QPushButton { border: none; color: #1a5fb4; text-decoration: underline; "
                     "padding: 0px; text-align: left; }"));
  return b;
}

}  // namespace

LoginDialog::LoginDialog(AccountFeature& feature, FeatureShell& shell)
    : QDialog(shell.window(), Qt::Dialog | Qt::FramelessWindowHint), m_feature(feature), m_shell(shell) {
  setObjectName(QStringLiteral("Tloginform"));
  setWindowTitle(QStringLiteral("用户登录"));
  setModal(true);
  setStyleSheet(QStringLiteral("QDialog#Tloginform { border: 1px solid #2f5d8a; }"));

  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("loginHeader"));
  header->setAutoFillBackground(true);
  header->setStyleSheet(
      QStringLiteral("QWidget#loginHeader { background: #2f5d8a; } QLabel { color: white; }"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(10, 4, 4, 4);
  auto* title = new QLabel(QStringLiteral("用户登录"), header);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* closeb = new QToolButton(header);
  closeb->setObjectName(QStringLiteral("closeb"));
  closeb->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  closeb->setAutoRaise(true);
  closeb->setToolTip(QStringLiteral("关闭"));
  connect(closeb, &QToolButton::clicked, this, &QDialog::reject);
  headerRow->addWidget(title);
  headerRow->addStretch(1);
  headerRow->addWidget(closeb);

  m_user = new QComboBox(this);
  m_user->setObjectName(QStringLiteral("user"));
  m_user->setEditable(true);
  m_user->setInsertPolicy(QComboBox::NoInsert);
  m_user->setMinimumWidth(180);
  m_pass = new QLineEdit(this);
  m_pass->setObjectName(QStringLiteral("pass"));
  m_pass->setEchoMode(QLineEdit::Password);
  // The password is masked with "*".
  m_pass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  m_remuser = new QCheckBox(QStringLiteral("记住账号"), this);
  m_remuser->setObjectName(QStringLiteral("remuser"));
  m_remuser->setChecked(true);
  m_loginb = new QPushButton(QStringLiteral("登陆"), this);
  m_loginb->setObjectName(QStringLiteral("loginb"));
  m_loginb->setAutoDefault(false);
  auto* clearb = new QPushButton(QStringLiteral("清除"), this);
  clearb->setObjectName(QStringLiteral("clearb"));
  clearb->setAutoDefault(false);
  auto* registerLink = linkButton(QStringLiteral("没有账号？来免费注册吧！"), "registerLink", this);
  auto* lostLink = linkButton(QStringLiteral("忘记密码？"), "lostLink", this);

  auto* form = new QGridLayout;
  form->setContentsMargins(20, 14, 20, 4);
  form->setHorizontalSpacing(8);
  form->setVerticalSpacing(10);
  form->addWidget(new QLabel(QStringLiteral("用户："), this), 0, 0);
  form->addWidget(m_user, 0, 1);
  form->addWidget(registerLink, 0, 2);
  form->addWidget(new QLabel(QStringLiteral("密码："), this), 1, 0);
  form->addWidget(m_pass, 1, 1);
  form->addWidget(lostLink, 1, 2);
  form->addWidget(m_remuser, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(20, 4, 20, 14);
  buttons->addStretch(1);
  buttons->addWidget(m_loginb);
  buttons->addWidget(clearb);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(header);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(m_loginb, &QPushButton::clicked, this, &LoginDialog::dengl);
  connect(m_pass, &QLineEdit::returnPressed, this, &LoginDialog::dengl);
  connect(clearb, &QPushButton::clicked, this, &LoginDialog::qingchu);
  connect(registerLink, &QPushButton::clicked, this, [this] { openServicePage("member.php?mod=register"); });
  connect(lostLink, &QPushButton::clicked, this,
          [this] { openServicePage("member.php?mod=logging&action=login&viewlostpw"); });
}

void LoginDialog::getuserlist() {
  m_user->clear();
  for (const std::string& name : account::getuserlist(m_shell.settings().get(settings::userlist)))
    m_user->addItem(QString::fromStdString(name));
  m_user->setEditText(QString());
  m_pass->clear();
}

void LoginDialog::showEvent(QShowEvent* event) {
  getuserlist();
  m_user->setFocus();
  QDialog::showEvent(event);
}

void LoginDialog::hideEvent(QHideEvent* event) {
  // The password stays nowhere but in the current login.
  m_pass->clear();
  QDialog::hideEvent(event);
}

void LoginDialog::dengl() {
  const QString name = m_user->currentText();
  const QString password = m_pass->text();
  if (name.isEmpty() || password.isEmpty() || !m_loginb->isEnabled()) return;
  m_loginb->setEnabled(false);
  const auto ep = m_feature.endpoint();
  const std::string n = name.toStdString();
  std::string p = password.toStdString();
  const auto outcome = m_feature.request([&] { return account::requestLogin(ep, n, p); });
  std::fill(p.begin(), p.end(), '\0');
  if (outcome == account::LoginOutcome::refused) {
    m_shell.tsxx(QStringLiteral("账号或密码错误!"));
  } else if (outcome == account::LoginOutcome::accepted) {
    m_feature.login(name, password);
    if (m_remuser->isChecked()) {
      settings::SettingsTable& s = m_shell.settings();
      const std::string before = s.get(settings::userlist);
      const std::string after = account::rememberUser(before, n);
      if (after != before) {
        s.set(settings::userlist, after);
        s.writesetx(settings::userlist);
      }
    }
    accept();
    NetShelfWindow* shelf = m_feature.netShelfWindow();
    if (shelf->isVisible()) shelf->refresh();
  }
  m_loginb->setEnabled(true);
}

void LoginDialog::qingchu() {
  settings::SettingsTable& s = m_shell.settings();
  const std::string before = s.get(settings::userlist);
  const std::string after = account::forgetUser(before, m_user->currentText().toStdString());
  if (after != before) {
    s.set(settings::userlist, after);
    s.writesetx(settings::userlist);
  }
  getuserlist();
}

void LoginDialog::openServicePage(const char* page) {
  openInBrowser(m_shell.serviceAddress(QString::fromLatin1(page)));
}

}  // namespace tml::gui
