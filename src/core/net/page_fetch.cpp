#include "net/page_fetch.h"

#include <algorithm>

#include "net/http_client.h"

namespace tml::net {

std::string getup(std::string_view url) {
  std::size_t cut = url.find_last_of("/\\:");
  if (cut == std::string_view::npos) return {};
  std::string folder(url.substr(0, cut + 1));
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder;
}

FetchResult fetchPage(std::string_view url, const FetchOptions& options) {
  if (options.base) *options.base = getup(url);
  std::unique_ptr<HttpClient> client = creathttp(options.limits, options.settings);
  client->setCancelFlag(options.cancel);
  FetchResult r = options.formFields.empty() ? client->get(url) : client->postForm(url, options.formFields);
  std::erase(r.body, '\n');
  std::erase(r.body, '\r');
  return r;
}

std::string opurl(std::string_view url, std::string_view formFields, int timeoutMs,
                  const settings::SettingsTable* settings, std::string* webpath,
                  const std::atomic<bool>* cancel) {
  FetchOptions options;
  options.cancel = cancel;
  options.limits.readTimeoutMs = timeoutMs;
  options.settings = settings;
  options.formFields = formFields;
  options.base = webpath;
  FetchResult r = fetchPage(url, options);
  return r.ok() ? std::move(r.body) : std::string();
}

}  // namespace tml::net
