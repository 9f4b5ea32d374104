#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace tml::devserver {

// The account scripts of the service: users with passwords kept only as
// libsodium password hashes, and per user a network shelf and a search-rule
// selection, all under <root>/accounts and written atomically. Names and texts
// arrive as GBK form values and are kept as UTF-8.
class Accounts {
 public:
  explicit Accounts(std::filesystem::path root);

  // False when the name is empty or taken, or the files cannot be written.
  bool registerUser(std::string_view name, std::string_view password, std::string* error = nullptr);
  bool checkPassword(std::string_view name, std::string_view password) const;

  // The shelf as stored: one <book> record per line.
  std::vector<std::string> shelf(std::string_view name) const;

  // tmlf_login.php, tmlf_bookstackadd.php, tmlf_getstack.php, tmlf_bookstacksave.php,
  // tmlf_clearstack.php, tmlf_searchsetsave.php, tmlf_getsearchset.php, and for
  // tests and the demo tmlf_register.php and the register page.
  void install(httplib::Server& server);

 private:
  std::filesystem::path userDir(std::string_view name) const;
  bool writeShelf(std::string_view name, const std::vector<std::string>& records);

  std::filesystem::path m_root;
  // One lock for every account file: the server answers on several threads.
  mutable std::mutex m_mutex;
};

}  // namespace tml::devserver
