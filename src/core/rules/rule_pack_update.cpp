#include "rules/rule_pack_update.h"

#include <filesystem>

#include "fs/atomic_file.h"
#include "net/form_encoding.h"
#include "net/http_client.h"
#include "rules/rule_pack.h"
#include "rules/site_rule.h"
#include "settings/settings_table.h"
#include "text/codec.h"

namespace tml::rules {
namespace {

// The text between the first open tag and the first close tag after it (the
// rest of the reply when the close tag is missing), without surrounding blanks.
std::string between(std::string_view s, std::string_view open, std::string_view close) {
  const auto a = s.find(open);
  if (a == std::string_view::npos) return {};
  std::string_view rest = s.substr(a + open.size());
  rest = rest.substr(0, rest.find(close));
  while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= ' ') rest.remove_prefix(1);
  while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= ' ') rest.remove_suffix(1);
  return std::string(rest);
}

}  // namespace

std::optional<PackOffer> parseSetReply(std::string_view reply) {
  if (reply.find("<si>") == std::string_view::npos || reply.find("<st>") == std::string_view::npos) {
    return std::nullopt;
  }
  return PackOffer{between(reply, "<si>", "</si>"), between(reply, "<st>", "</st>")};
}

std::string setScriptUrl(std::string_view serviceUrl, std::string_view versionid, std::string_view setvid) {
  std::string version;
  for (char c : versionid) {
    if (c != '.') version += c;
  }
  std::string url(serviceUrl);
  url += "tmlf_set.php?tmlfv=";
  net::appendQueryValue(url, version);
  url += "&stv=";
  net::appendQueryValue(url, setvid);
  return url;
}

UpsetResult upset(const fs::AppPaths& paths, settings::SettingsTable& settings, std::string_view serviceUrl,
                  SiteRuleStore* store, const std::atomic<bool>* cancel) {
  UpsetResult result;
  auto client = net::creathttp(0, &settings);
  client->setCancelFlag(cancel);
  const std::string askUrl =
      setScriptUrl(serviceUrl, settings.get(settings::versionid), settings.get(settings::setvid));
  net::FetchResult reply = client->get(askUrl);
  if (!reply.ok()) {
    result.detail = askUrl + ": " + std::string(net::statusName(reply.status));
    return result;
  }
  auto offer = parseSetReply(reply.body);
  if (!offer) {
    result.status = UpsetStatus::upToDate;
    return result;
  }
  result.version = text::gbkToUtf8(offer->version);

  net::FetchResult pack = client->get(offer->url);
  if (!pack.ok()) {
    result.status = UpsetStatus::downloadFailed;
    result.detail = offer->url + ": " + std::string(net::statusName(pack.status));
    return result;
  }
  // A truncated or foreign download must never replace a working pack.
  std::string why;
  auto blocks = splitPack(pack.body, &why);
  if (!blocks || blocks->size() < 2) {
    result.status = UpsetStatus::badPack;
    result.detail = blocks ? "the pack has fewer than two blocks" : why;
    return result;
  }
  const std::filesystem::path file = paths.rulePackFile();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (auto err = fs::writeFileAtomic(file, pack.body)) {
    result.status = UpsetStatus::writeFailed;
    result.detail = file.string() + ": " + err.message();
    return result;
  }
  settings.set(settings::setvid, result.version);
  settings.writesetx(settings::setvid);
  searchlistdirty.store(true);
  if (store) store->load(file);
  result.status = UpsetStatus::installed;
  return result;
}

}  // namespace tml::rules
