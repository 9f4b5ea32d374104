#include "net/client_config.h"

namespace tml::net {

std::optional<int> parsePort(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

ClientConfig makeClientConfig(int timeoutMs, const OptionReader& option) {
  ClientConfig config;
  config.readTimeoutMs = timeoutMs <= 0 ? ClientConfig::kDefaultTimeoutMs : timeoutMs;
  if (!option || !settings::flagValue(option(settings::Set::useproxy))) return config;

  ProxyConfig& proxy = config.proxy;
  proxy.kind = settings::flagValue(option(settings::Set::proxytype)) ? ProxyConfig::Kind::http
                                                                     : ProxyConfig::Kind::socks5;
  proxy.host = option(settings::Set::proxyserver);
  std::optional<int> port = parsePort(option(settings::Set::proxyport));
  if (!port) {
    config.setupError = "proxy port is not a number from 1 to 65535";
    return config;
  }
  proxy.port = *port;
  // An empty host would make libcurl connect directly, so a user who asked
  // for a proxy would silently go without one.
  if (proxy.host.find_first_not_of(' ') == std::string::npos) {
    config.setupError = "proxy server is empty";
    return config;
  }
  proxy.user = option(settings::Set::proxyuser);
  proxy.password = option(settings::Set::proxypass);
  return config;
}

ClientConfig makeClientConfig(int timeoutMs, const settings::SettingsTable* settings) {
  if (!settings) return makeClientConfig(timeoutMs, OptionReader());
  return makeClientConfig(timeoutMs, [settings](settings::Set n) { return settings->text(n); });
}

ClientConfig makeClientConfig(const FetchLimits& limits, const settings::SettingsTable* settings) {
  ClientConfig config = makeClientConfig(limits.readTimeoutMs, settings);
  if (limits.deadlineMs > 0) config.deadlineMs = limits.deadlineMs;
  return config;
}

}  // namespace tml::net
