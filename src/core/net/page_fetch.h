#pragma once

#include <string>
#include <string_view>

namespace tml::settings {
class SettingsTable;
}

namespace tml::net {

// The folder part of an address: everything up to and including the last "/",
// "\" or ":" (http://p.q/a/b.html -> http://p.q/a/, http://p.q -> http://).
std::string getup(std::string_view url);

// The page as one-line text: the body's bytes unchanged (no charset decoding)
// with every LF and CR removed. Empty text on any failure. formFields are
// name=value lines; when not empty the request is a POST. timeoutMs <= 0 means
// 30000. settings supplies the proxy entries (null: no proxy). With webpath
// not null, base tracking is on: *webpath becomes getup(url) before any
// network traffic, also when the fetch then fails.
std::string opurl(std::string_view url, std::string_view formFields, int timeoutMs,
                  const settings::SettingsTable* settings, std::string* webpath);

}  // namespace tml::net
