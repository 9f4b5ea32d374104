#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace tml::settings {
class SettingsTable;
}

namespace tml::net {

// The folder part of an address: everything up to and including the last "/",
// "\" or ":", with "\" turned into "/" (http://p.q/a/b.html -> http://p.q/a/,
// http://p.q -> http://, http://p.q:81 -> http://p.q:). Empty when there is none.
std::string getup(std::string_view url);

// The page as one-line text: the body's bytes unchanged (no charset decoding)
// with every LF and CR removed. Empty text on any failure. formFields are
// name=value lines; when not empty the request is a POST (see encodeForm).
// timeoutMs is the read time-out, 30000 when <= 0. settings supplies the proxy
// entries, read at each call (null: no proxy). With webpath not null, base
// tracking is on: *webpath becomes getup(url) before any network traffic,
// also when the fetch then fails. Setting *cancel (when given) from another
// thread ends the fetch soon, with empty text.
std::string opurl(std::string_view url, std::string_view formFields, int timeoutMs,
                  const settings::SettingsTable* settings, std::string* webpath,
                  const std::atomic<bool>* cancel = nullptr);

}  // namespace tml::net
