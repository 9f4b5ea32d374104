#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_table.h"

namespace tml::net {

struct ProxyConfig {
  enum class Kind { none, http, socks5 };
  Kind kind = Kind::none;
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
};

// How long one request may take. The read time-out alone lets a server that
// sends a byte now and then hold a request for ever, so every request also has
// an overall deadline. Tests shorten both.
struct FetchLimits {
  int readTimeoutMs = 0;  // no byte for this long fails the request; <= 0: 30000
  int deadlineMs = 0;     // the whole request, redirects included; <= 0: 120000
};

// Everything a client needs, computed once when the client is made.
struct ClientConfig {
  static constexpr int kDefaultTimeoutMs = 30000;
  static constexpr int kDefaultDeadlineMs = 120000;
  static constexpr std::size_t kDefaultMaxBodyBytes = 32u << 20;
  static constexpr int kMaxRedirects = 10;

  // A transfer fails when no byte has arrived for this long; the connect
  // phase is bounded by the same time.
  int readTimeoutMs = kDefaultTimeoutMs;
  // A transfer fails when it has run this long, however steadily bytes arrive.
  int deadlineMs = kDefaultDeadlineMs;
  std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
  ProxyConfig proxy;
  // Not empty: the options could not be turned into a client and every
  // request fails without traffic (a bad proxy port, for instance).
  std::string setupError;
};

// Reads one option by number; lets the set-up be driven without a settings file.
using OptionReader = std::function<std::string(settings::Set)>;

// The client set-up from the options. timeoutMs <= 0 means 30000. The proxy
// options are only read when useproxy is "1".
ClientConfig makeClientConfig(int timeoutMs, const OptionReader& option);
// settings may be null: no proxy.
ClientConfig makeClientConfig(int timeoutMs, const settings::SettingsTable* settings);
ClientConfig makeClientConfig(const FetchLimits& limits, const settings::SettingsTable* settings);

// A port written as a whole decimal number from 1 to 65535 (surrounding
// spaces allowed); nothing otherwise.
std::optional<int> parsePort(std::string_view text);

}  // namespace tml::net
