#include "account/account_feature.h"

#include <QAction>

#include "account/login_dialog.h"
#include "account/net_shelf_window.h"
#include "account/notice_line.h"
#include "account/rankings_pane.h"
#include "app/feature_shell.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/library_db.h"

namespace tml::gui {

namespace {

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

AccountFeature::AccountFeature(FeatureShell& shell, BookshelfController* shelf)
    : QObject(shell.window()), m_shell(shell), m_shelf(shelf) {
  m_loginDialog = new LoginDialog(*this, shell);
  m_netShelf = new NetShelfWindow(*this, shell);
  shell.registerDialog(DialogSlot::Login, m_loginDialog);
  shell.registerDialog(DialogSlot::NetShelf, m_netShelf);
  m_rankings = new RankingsPane(*this, shell);
  m_notices = new NoticeLine(*this, shell);

  shell.provide(Command::login, this, [this] { m_loginDialog->exec(); });
  shell.provide(Command::logout, this, [this] { logout(); });
  shell.command(Command::logout)->setEnabled(false);
  shell.provide(Command::netShelf, this, [this] { webstackview(); });
  shell.provide(Command::uploadShelf, this, [this] { upbookall(); });
  shell.provide(Command::downloadShelf, this, [this] { downstack(); });
  shell.provide(Command::clearNetShelf, this, [this] { clearstack(); });
  shell.provide(Command::uploadBook, this, [this] {
    ShelfNode* node = m_shelf ? m_shelf->selectedNode() : nullptr;
    upbook(node && node->isBook() ? node->item.id : 0);
  });
  shell.provide(Command::uploadCurrent, this, [this] { upbook(m_shell.currentBook().id); });
}

AccountFeature::~AccountFeature() { m_cancel = true; }

account::ServiceEndpoint AccountFeature::endpoint() const {
  account::ServiceEndpoint e;
  e.baseUrl = m_shell.serviceAddress(QString()).toStdString();
  e.settings = &m_shell.settings();
  e.cancel = &m_cancel;
  return e;
}

std::unique_ptr<account::Account> AccountFeature::snapshot() const {
  auto who = std::make_unique<account::Account>();
  who->login(m_account.name(), m_account.password());
  return who;
}

bool AccountFeature::checklogin() {
  if (!m_account.loggedIn()) m_loginDialog->exec();
  return m_account.loggedIn();
}

void AccountFeature::loginFailed() {
  m_shell.tsxx(qs(account::kLoginFailNotice));
  m_loginDialog->exec();
}

void AccountFeature::login(const QString& name, const QString& password) {
  m_account.login(name.toStdString(), password.toStdString());
  m_shell.setTitleText(QString::fromStdString(account::titleText(m_account)));
  m_shell.command(Command::logout)->setEnabled(true);
}

void AccountFeature::logout() {
  m_account.logout();
  m_shell.setTitleText(QString::fromStdString(account::titleText(m_account)));
  m_shell.command(Command::logout)->setEnabled(false);
}

bool AccountFeature::answered(account::ReplyKind kind, std::string_view failureMessage) {
  switch (kind) {
    case account::ReplyKind::ok:
      return true;
    case account::ReplyKind::loginFail:
      loginFailed();
      return false;
    case account::ReplyKind::failed:
      break;
  }
  m_shell.tsxx(qs(failureMessage));
  return false;
}

void AccountFeature::upbook(library::Id bookId) {
  if (!account::isUploadable(
          {bookId ? account::ShelfNode::Kind::book : account::ShelfNode::Kind::none, bookId})) {
    m_shell.tsxx(qs(account::kNoBookSelected));
    return;
  }
  if (m_busy || !checklogin()) return;
  library::LibraryDb* db = m_shell.db();
  const auto book = db ? account::netBookOf(*db, bookId) : std::nullopt;
  if (!book) {
    m_shell.tsxx(qs(account::kUploadFailed));
    return;
  }
  upload({*book});
}

void AccountFeature::upbookall() {
  if (m_busy || !checklogin()) return;
  library::LibraryDb* db = m_shell.db();
  const auto books = db ? account::localShelf(*db) : std::nullopt;
  if (!books) {
    m_shell.tsxx(qs(account::kUploadFailed));
    return;
  }
  upload(*books);
}

void AccountFeature::upload(const std::vector<account::NetBook>& books) {
  const auto ep = endpoint();
  const auto who = snapshot();
  const auto kind = request([&] { return account::uploadBooks(ep, *who, books); });
  if (!kind || !answered(*kind, account::kUploadFailed)) return;
  if (m_shell.qrxx(qs(account::kUploadDone))) webstackview();
}

void AccountFeature::downstack() {
  if (m_busy || !checklogin()) return;
  const auto ep = endpoint();
  const std::string name = m_account.name();
  const auto books = request([ep, name] { return account::fetchStack(ep, name); });
  if (!books) return;
  if (!*books) {
    m_shell.tsxx(qs(account::kOperationFailed));
    return;
  }
  addNetBooks(**books);
}

void AccountFeature::clearstack() {
  if (m_busy || !checklogin()) return;
  if (!m_shell.qrxx(qs(account::kClearConfirm))) return;
  const auto ep = endpoint();
  const auto who = snapshot();
  const auto kind = request([&] { return account::clearStack(ep, *who); });
  if (!kind || !answered(*kind, account::kOperationFailed)) return;
  if (m_shell.qrxx(qs(account::kOperationDone))) webstackview();
}

void AccountFeature::webstackview() {
  if (m_busy || !checklogin()) return;
  m_netShelf->exec();
}

account::DownstackCount AccountFeature::addNetBooks(const std::vector<account::NetBook>& books) {
  library::LibraryDb* db = m_shell.db();
  if (!db) return {};
  const account::DownstackCount count = account::addNetBooks(*db, books);
  for (library::Id id : count.newBooks) Q_EMIT m_shell.events().bookAdded(id);
  return count;
}

AccountFeature* installAccount(FeatureShell& shell, BookshelfController* shelf) {
  return new AccountFeature(shell, shelf);
}

}  // namespace tml::gui
