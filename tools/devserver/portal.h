#pragma once

#include <string>
#include <string_view>

#include "sites.h"

namespace httplib {
class Server;
}

namespace tml::devserver {

// A value inside a page command link ("about:blank?[act/...][name/value]"):
// "[" and "]" are written as "$@" and "@$", spaces as %20.
std::string commandValue(std::string_view s);

// The service's portal pages shown in the main window's browser: the rankings
// start page tomeloft/tmlf_bookweb.php (groups as webdiv/topdiv pairs that the
// program also reads to build its rankings tree), one ranking page per site
// whose books carry "加入书架" command links, and the notices of tmlf_txtadv.php.
// Pages are GBK, as the service sends them.
class Portal {
 public:
  explicit Portal(const DevSites& sites) : m_sites(sites) {}

  std::string bookwebPage() const;            // UTF-8
  std::string rankPage(SiteKind site) const;  // UTF-8
  std::string noticesReply() const;           // UTF-8

  void install(httplib::Server& server) const;

 private:
  const DevSites& m_sites;
};

}  // namespace tml::devserver
