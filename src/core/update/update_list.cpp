#include "update/update_list.h"

#include "net/form_encoding.h"
#include "rules/regex.h"
#include "text/codec.h"

namespace tml::update {
namespace {

// The text between the first open tag and the first close tag after it (the
// rest of the answer when the close tag is missing).
std::string_view between(std::string_view s, std::string_view open, std::string_view close) {
  const auto a = s.find(open);
  if (a == std::string_view::npos) return {};
  std::string_view rest = s.substr(a + open.size());
  return rest.substr(0, rest.find(close));
}

std::string withoutLineBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

std::string scriptUrl(std::string_view serviceUrl, std::string_view script, std::string_view value) {
  std::string url(serviceUrl);
  url += script;
  net::appendQueryValue(url, value);
  return url;
}

std::string withoutDots(std::string_view version) {
  std::string out;
  for (char c : version) {
    if (c != '.') out += c;
  }
  return out;
}

}  // namespace

std::optional<UpdateList> parseUpdateList(std::string_view answer) {
  const std::string flat = withoutLineBreaks(answer);
  if (flat.find("<mtmlfv>") == std::string::npos) return std::nullopt;
  UpdateList list;
  list.version = text::gbkToUtf8(between(flat, "<mtmlfv>", "</mtmlfv>"));
  static constexpr std::string_view kRecord = "<upx><nm>(.*?)</nm><ur>(.*?)</ur><tp>(.*?)</tp></upx>";
  auto re = rules::Regex::compile(kRecord);
  auto matches = re ? re->findAll(text::gbkToUtf8(flat)) : std::nullopt;
  if (!matches) return list;
  for (const auto& m : *matches) {
    list.files.push_back(FileRecord{m.groups[0], text::utf8ToGbk(m.groups[1]), m.groups[2]});
  }
  return list;
}

std::optional<UpdaterOffer> parseUpdaterOffer(std::string_view answer) {
  if (answer.find("<ui>") == std::string_view::npos || answer.find("<up>") == std::string_view::npos) {
    return std::nullopt;
  }
  return UpdaterOffer{text::gbkToUtf8(between(answer, "<ui>", "</ui>")),
                      std::string(between(answer, "<up>", "</up>"))};
}

bool offersNewVersion(std::string_view answer) { return answer.find("[up]") != std::string_view::npos; }

std::string checkupUrl(std::string_view serviceUrl, std::string_view versionid) {
  return scriptUrl(serviceUrl, "tmlf_checkup.php?tmlfv=", withoutDots(versionid));
}

std::string updaterOfferUrl(std::string_view serviceUrl, std::string_view upvid) {
  return scriptUrl(serviceUrl, "tmlf_update.php?upv=", upvid);
}

std::string updateListUrl(std::string_view serviceUrl, std::string_view versionid) {
  return scriptUrl(serviceUrl, "tmlf_checkupxx.php?tmlfv=", withoutDots(versionid));
}

std::string signatureUrl(std::string_view fileUrl) { return std::string(fileUrl) + ".minisig"; }

}  // namespace tml::update
