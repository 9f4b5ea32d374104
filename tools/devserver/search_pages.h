#pragma once

#include <string>

#include "sites.h"

namespace httplib {
class Server;
}

namespace tml::devserver {

// The search-results pages of the generated sites, one style per site:
//   gbk  /gbk/search.php?searchtype=articlename|author&searchkey=KEY   GBK
//        (the key as GBK bytes; the results link relative to the page)
//   utf8 /utf8/search?by=name|author&q=KEY                             UTF-8
//   js   /js/so.php?t=1|2&k=KEY  GBK, fields padded with blanks inside a
//        results block the rule cuts out first
// A book is listed when its name (or author) contains the key.
void addSearchRoutes(httplib::Server& server, const DevSites& sites, SiteKind kind);

// The demo search rules (block 0 of the pack) with the demo port replaced by port.
std::string searchRulesForPort(int port);

}  // namespace tml::devserver
