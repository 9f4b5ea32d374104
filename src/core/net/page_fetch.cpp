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

std::string opurl(std::string_view url, std::string_view formFields, int timeoutMs,
                  const settings::SettingsTable* settings, std::string* webpath,
                  const std::atomic<bool>* cancel) {
  if (webpath) *webpath = getup(url);
  std::unique_ptr<HttpClient> client = creathttp(timeoutMs, settings);
  client->setCancelFlag(cancel);
  FetchResult r = formFields.empty() ? client->get(url) : client->postForm(url, formFields);
  if (!r.ok()) return {};
  std::string text = std::move(r.body);
  std::erase(text, '\n');
  std::erase(text, '\r');
  return text;
}

}  // namespace tml::net
