#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "account/account.h"
#include "account/net_shelf.h"
#include "account/service_request.h"
#include "app/off_ui_thread.h"

namespace tml::gui {

class BookshelfController;
class FeatureShell;
class LoginDialog;
class NetShelfWindow;
class NoticeLine;
class RankingsPane;

// The service account and everything that needs it: the login dialog, the
// title label, "退出登录", the network bookshelf commands and window. It owns
// the current login; features that send requests for the logged-in user
// (the search-rule editor's "上传"/"下载") reach it through account() and
// checklogin().
class AccountFeature : public QObject {
  Q_OBJECT
 public:
  AccountFeature(FeatureShell& shell, BookshelfController* shelf);
  ~AccountFeature() override;

  const account::Account& account() const { return m_account; }
  // checklogin: opens the login dialog (modal) when nobody is logged in;
  // whether somebody is logged in after it.
  bool checklogin();
  // A "<loginfail>" reply: the notice, then the login dialog.
  void loginFailed();
  // Where requests go: the service base URL with the proxy options.
  account::ServiceEndpoint endpoint() const;
  // A copy of the login for a request's thread, so that a login or log out
  // while the request is out never changes what it is reading.
  std::unique_ptr<account::Account> snapshot() const;

  // Runs one service request off the user-interface thread (see
  // runOffUiThread). nullopt, without running it, while another request of
  // this feature is still out: the window stays usable meanwhile, and a
  // second click must not start a second request.
  template <class Work>
  auto request(Work work) -> std::optional<std::invoke_result_t<Work&>> {
    if (m_busy) return std::nullopt;
    m_busy = true;
    auto result = runOffUiThread(std::move(work), &m_cancel);
    m_busy = false;
    return result;
  }
  bool busy() const { return m_busy; }
  // What the requests' fetches watch; set when the program ends.
  std::atomic<bool>* cancelFlag() { return &m_cancel; }

  // login: the accepted name and password become the current account.
  void login(const QString& name, const QString& password);
  void logout();

  // The network bookshelf commands.
  void upbook(library::Id bookId);  // 0: no book selected
  void upbookall();
  void downstack();
  void clearstack();
  void webstackview();
  // newbook_do with the duplicate check for each entry: every book added is
  // announced (bookAdded).
  account::DownstackCount addNetBooks(const std::vector<account::NetBook>& books);

  LoginDialog* loginDialog() const { return m_loginDialog; }
  NetShelfWindow* netShelfWindow() const { return m_netShelf; }
  RankingsPane* rankings() const { return m_rankings; }
  NoticeLine* notices() const { return m_notices; }

 private:
  void upload(const std::vector<account::NetBook>& books);
  // "<ok>", "<loginfail>" and failure of the requests that send the password.
  bool answered(account::ReplyKind kind, std::string_view failureMessage);

  FeatureShell& m_shell;
  BookshelfController* m_shelf;
  account::Account m_account;
  std::atomic<bool> m_cancel{false};
  bool m_busy = false;
  LoginDialog* m_loginDialog = nullptr;
  NetShelfWindow* m_netShelf = nullptr;
  RankingsPane* m_rankings = nullptr;
  NoticeLine* m_notices = nullptr;
};

// Adds the account feature to the main window (owned by it); shelf gives the
// selected book for "上传小说".
AccountFeature* installAccount(FeatureShell& shell, BookshelfController* shelf);

}  // namespace tml::gui
