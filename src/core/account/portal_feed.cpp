/*
 * Fetches and parses the service's ranking page, notice feed and saved search-rule selection, and
 * uploads the selection. Every fetch goes through getService or postService, and only an answered
 * reply is parsed. The parsers convert GBK to UTF-8 and pick records out with non-greedy regexes,
 * so a page that matches nothing gives an empty result. NoticeBoard holds the fetched notices and
 * rotates them one per tick, and txtadv refetches only while the board is empty.
 */
#include "account/portal_feed.h"

#include <algorithm>

#include "app/service_address.h"
#include "rules/regex.h"
#include "text/codec.h"

namespace tml::account {

namespace {

// A pattern that fails to compile and a failed search both give no matches, so callers treat them
// the same as a page without records.
std::vector<rules::RegexMatch> matchAll(std::string_view pattern, const std::string& text) {
  auto re = rules::Regex::compile(pattern);
  if (!re) return {};
  auto matches = re->findAll(text);
  return matches ? std::move(*matches) : std::vector<rules::RegexMatch>{};
}

}  // namespace

std::vector<RankGroup> parseRankings(std::string_view gbkPage) {
  std::string text = text::gbkToUtf8(withoutLineBreaks(gbkPage));
  std::erase(text, ':');
  std::vector<RankGroup> groups;
  // A group is a webdiv title followed directly by its topdiv body; capture 0 is the title,
  // capture 1 the body that is scanned for links.
  for (auto& g : matchAll(R"re(<div class="webdiv">(.*?)</div><div class="topdiv">(.*?)</div>)re", text)) {
    RankGroup group{std::move(g.groups[0]), {}};
    for (auto& a : matchAll(R"re(<a href="(.*?)">(.*?)</a>)re", g.groups[1])) {
      // The pattern captures href first and text second, while RankLink holds text first, hence
      // the swapped order.
      group.links.push_back({std::move(a.groups[1]), std::move(a.groups[0])});
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<RankGroup> drawtoptree(const ServiceEndpoint& endpoint) {
  const ServiceReply reply = getService(endpoint, app::kBookWebPage);
  if (!reply.answered()) return {};
  return parseRankings(reply.body);
}

std::string rankingAddress(std::string_view baseUrl, const RankLink* link) {
  if (!link) return std::string(baseUrl) + std::string(app::kBookWebPage);
  return std::string(baseUrl) + "tomeloft/" + link->target;
}

std::vector<Notice> parseNotices(std::string_view gbkReply) {
  const std::string text = text::gbkToUtf8(withoutLineBreaks(gbkReply));
  std::vector<Notice> notices;
  for (auto& m : matchAll("<adv><advtxt>(.*?)</advtxt><advurl>(.*?)</advurl></adv>", text)) {
    notices.push_back({std::move(m.groups[0]), std::move(m.groups[1])});
  }
  return notices;
}

NoticeBoard::Tick NoticeBoard::next() {
  // An empty board shows nothing and waits the retry interval (600000 ms), after which txtadv
  // tries the fetch again.
  if (m_notices.empty()) return {std::nullopt, kRetryMs};
  Notice shown = m_notices.front();
  m_currentUrl = shown.url;
  // The front moves to the back, so notices A, B, C show as A, B, C, A... on successive ticks;
  // currentUrl always follows the notice just shown.
  std::rotate(m_notices.begin(), m_notices.begin() + 1, m_notices.end());
  return {std::move(shown), kRotateMs};
}

NoticeBoard::Tick txtadv(NoticeBoard& board, const ServiceEndpoint& endpoint) {
  // Fetching happens only while empty; a failed request or a reply with no records leaves the
  // board empty, so next() reports the retry interval.
  if (board.needsFetch()) {
    const ServiceReply reply = getService(endpoint, "tmlf_txtadv.php");
    if (reply.answered()) board.setNotices(parseNotices(reply.body));
  }
  return board.next();
}

ReplyKind uploadSearchSet(const ServiceEndpoint& endpoint, const FormFields& credentials,
                          std::string_view selection) {
  // The credentials are copied so the caller's fields stay unchanged; searchset is sent after
  // them.
  FormFields fields = credentials;
  fields.emplace_back("searchset", std::string(selection));
  return postService(endpoint, "tmlf_searchsetsave.php", fields).kind();
}

std::optional<std::string> parseSearchSet(std::string_view gbkReply) {
  if (classifyReply(gbkReply) != ReplyKind::ok) return std::nullopt;
  const std::size_t open = gbkReply.find("<searchset>");
  const std::size_t close = gbkReply.find("</searchset>");
  // An ok reply without the tags yields an empty selection rather than nullopt, so it counts as
  // success.
  if (open == std::string_view::npos || close == std::string_view::npos) return std::string();
  const std::size_t from = open + std::string_view("<searchset>").size();
  // A closing tag that comes before the end of the opening one also gives an empty selection.
  if (close < from) return std::string();
  // The bytes are cut out of the raw GBK reply before conversion, so any line breaks inside the
  // selection survive.
  return text::gbkToUtf8(gbkReply.substr(from, close - from));
}

std::optional<std::string> downloadSearchSet(const ServiceEndpoint& endpoint, std::string_view userName) {
  const ServiceReply reply =
      postService(endpoint, "tmlf_getsearchset.php", {{"username", std::string(userName)}});
  if (!reply.answered()) return std::nullopt;
  return parseSearchSet(reply.body);
}

}  // namespace tml::account
