#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "sites.h"

namespace httplib {
class Server;
}

namespace tml::devserver {

// The port the demo rule pack (data/rules) is written for. Site keys hold the
// port, so a server on another port hands out the same rules with its own
// port put into every key.
inline constexpr int kDemoPort = 8710;

// data/rules/search.txt and site.txt as built into the server (GBK).
std::string_view demoSearchRules();
std::string_view demoSiteRules();

// The demo site rules with their keys moved to the given port.
std::string siteRulesForPort(int port);

// The program's service scripts, as far as they exist: tmlf_set.php hands out
// the rule pack kept in <root>/service/bookset.dat.
class Service {
 public:
  Service(std::filesystem::path root, const DevSites& sites, long packVersion);

  // Writes the pack for the server's port into the state folder.
  bool preparePack(std::string* error);
  std::filesystem::path packFile() const { return m_root / "service" / "bookset.dat"; }
  std::string packUrl() const;

  // The answer of tmlf_set.php for a client's rule-pack version text.
  std::string setReply(std::string_view stv) const;

  // Adds "/", tmlf_set.php and the pack download to the server on 127.0.0.1.
  void install(httplib::Server& server) const;

 private:
  std::filesystem::path m_root;
  const DevSites& m_sites;
  long m_packVersion;
};

}  // namespace tml::devserver
