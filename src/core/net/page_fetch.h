#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "net/client_config.h"
#include "net/fetch_result.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::net {

// The folder part of an address: everything up to and including the last "/",
// "\" or ":", with "\" turned into "/" (http://p.q/a/b.html -> http://p.q/a/,
// http://p.q -> http://, http://p.q:81 -> http://p.q:). Empty when there is none.
std::string getup(std::string_view url);

// How one page is fetched. Every page the rules read (a table of contents, a
// chapter, a linked page, a page a rule tool debugs) comes through fetchPage
// with these, so time-outs, proxy and cancelling behave alike everywhere.
struct FetchOptions {
  // Read time-out and overall deadline; zero fields take the defaults.
  FetchLimits limits{};
  // Proxy entries, read at each call; null: no proxy.
  const settings::SettingsTable* settings = nullptr;
  // When it becomes true the fetch ends at once as cancelled; null: never.
  const std::atomic<bool>* cancel = nullptr;
  // name=value lines (see encodeForm); not empty makes the request a POST.
  std::string_view formFields;
  // Base tracking: not null, it becomes getup(url) before any network
  // traffic, also when the fetch then fails or is never made.
  std::string* base = nullptr;
};

// The page as the rules read it: the body's bytes unchanged (no charset
// decoding) with every LF and CR removed. A failure keeps its status and
// detail and has an empty body; finalUrl is the address after redirects.
FetchResult fetchPage(std::string_view url, const FetchOptions& options);

// fetchPage for callers that treat every failure as "no page": empty text on
// any failure. timeoutMs is the read time-out, 30000 when <= 0; webpath not
// null turns base tracking on; cancel as in FetchOptions.
std::string opurl(std::string_view url, std::string_view formFields, int timeoutMs,
                  const settings::SettingsTable* settings, std::string* webpath,
                  const std::atomic<bool>* cancel = nullptr);

}  // namespace tml::net
