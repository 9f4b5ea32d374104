#pragma once

#include <string>
#include <string_view>

#include "account/service_request.h"

namespace tml::account {

// The current login, in memory only: nothing of it is ever written or
// logged. Somebody is logged in exactly when the name is not empty.
class Account {
 public:
  Account() = default;
  ~Account() { logout(); }
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;

  bool loggedIn() const { return !m_name.empty(); }
  const std::string& name() const { return m_name; }
  const std::string& password() const { return m_password; }

  // login: a new accepted login replaces the current one.
  void login(std::string_view name, std::string_view password);
  // "退出登录": the password's bytes are wiped before they are let go.
  void logout();

 private:
  std::string m_name;
  std::string m_password;
};

// The main window's title label: "墨舟阁" alone, or followed by a blank and the user name.
std::string titleText(const Account& account);

enum class LoginOutcome {
  accepted,  // the reply holds "<ok>"
  refused,   // an answer without "<ok>": "账号或密码错误!"
  noAnswer,  // the request failed (no connection, time-out, cancelled): nothing is shown
  notTried,  // the name or the password was empty: "登陆" does nothing
};

inline constexpr std::string_view kLoginRefused = "账号或密码错误!";
inline constexpr std::string_view kLoginFailNotice = "登陆账号错误，请重新登录!";

// The request of "登陆": POST tmlf_login.php with username and password. It
// does not change any account; on accepted the caller logs in and remembers
// the name (rememberUser).
LoginOutcome requestLogin(const ServiceEndpoint& endpoint, std::string_view name, std::string_view password);

// The fields that open every request that proves the login.
FormFields credentialFields(const Account& account);

}  // namespace tml::account
