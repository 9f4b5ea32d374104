#include "account/account.h"

#include <sodium.h>

namespace tml::account {

void Account::login(std::string_view name, std::string_view password) {
  logout();
  m_name = name;
  m_password = password;
}

void Account::logout() {
  if (!m_password.empty()) sodium_memzero(m_password.data(), m_password.size());
  m_password.clear();
  m_password.shrink_to_fit();
  m_name.clear();
}

std::string titleText(const Account& account) {
  if (!account.loggedIn()) return "墨舟阁";
  return "墨舟阁 " + account.name();
}

LoginOutcome requestLogin(const ServiceEndpoint& endpoint, std::string_view name, std::string_view password) {
  if (name.empty() || password.empty()) return LoginOutcome::notTried;
  const ServiceReply reply = postService(
      endpoint, "tmlf_login.php", {{"username", std::string(name)}, {"password", std::string(password)}});
  if (!reply.answered()) return LoginOutcome::noAnswer;
  return classifyReply(reply.body) == ReplyKind::ok ? LoginOutcome::accepted : LoginOutcome::refused;
}

FormFields credentialFields(const Account& account) {
  return {{"username", account.name()}, {"password", account.password()}};
}

}  // namespace tml::account
