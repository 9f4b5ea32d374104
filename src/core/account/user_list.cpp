/*
 * Edits the comma-joined list of remembered user names as plain strings. Membership and removal
 * both wrap the list and the name in commas, so only whole entries match: "ab" is not found in
 * "abc,x".
 */
#include "account/user_list.h"

namespace tml::account {

namespace {

bool holds(std::string_view userlist, std::string_view name) {
  const std::string wrapped = "," + std::string(userlist) + ",";
  return wrapped.find("," + std::string(name) + ",") != std::string::npos;
}

}  // namespace

std::vector<std::string> getuserlist(std::string_view userlist) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // "a,,b" gives "a", "", "b"; "a," gives only "a"; an empty list gives no names.
  while (start < userlist.size()) {
    const std::size_t comma = userlist.find(',', start);
    if (comma == std::string_view::npos) {
      names.emplace_back(userlist.substr(start));
      break;
    }
    names.emplace_back(userlist.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

std::string rememberUser(std::string_view userlist, std::string_view name) {
  if (holds(userlist, name)) return std::string(userlist);
  // rememberUser("b,c", "a") gives "a,b,c".
  if (userlist.empty()) return std::string(name);
  return std::string(name) + "," + std::string(userlist);
}

std::string forgetUser(std::string_view userlist, std::string_view name) {
  if (name.empty() || !holds(userlist, name)) return std::string(userlist);
  std::string wrapped = "," + std::string(userlist) + ",";
  const std::string entry = "," + std::string(name) + ",";
  // Neighbouring equal entries share a comma, so search again from the comma left behind.
  std::size_t pos = 0;
  while ((pos = wrapped.find(entry, pos)) != std::string::npos) wrapped.replace(pos, entry.size(), ",");
  // Removing every entry leaves just ",", which means an empty list.
  if (wrapped.size() < 2) return {};
  return wrapped.substr(1, wrapped.size() - 2);
}

}  // namespace tml::account
