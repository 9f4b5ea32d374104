#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/service_request.h"

namespace tml::account {

struct RankLink {
  std::string text;
  std::string target;  // relative to the service's tomeloft/ folder
};

struct RankGroup {
  std::string title;
  std::vector<RankLink> links;
};

// The ranking groups of the page tomeloft/tmlf_bookweb.php (GBK bytes), read
// with every CR, LF and ":" removed. A page without groups gives none.
std::vector<RankGroup> parseRankings(std::string_view gbkPage);

// drawtoptree's fetch and parse; an unreachable service gives no groups, so
// the tree keeps its root alone.
std::vector<RankGroup> drawtoptree(const ServiceEndpoint& endpoint);

// The address a ranking node shows: base + "tomeloft/" + target for a link,
// the rankings start page for the root or a group (link null).
std::string rankingAddress(std::string_view baseUrl, const RankLink* link);

struct Notice {
  std::string text;
  std::string url;
};

// The <adv> records of a tmlf_txtadv.php reply, in display order.
std::vector<Notice> parseNotices(std::string_view gbkReply);

// txtadv's state: the notices are fetched once and then shown in turn.
class NoticeBoard {
 public:
  static constexpr int kRotateMs = 60000;
  static constexpr int kRetryMs = 600000;

  // Whether the list still needs fetching (it is empty).
  bool needsFetch() const { return m_notices.empty(); }
  void setNotices(std::vector<Notice> notices) { m_notices = std::move(notices); }

  // One tick: the notice to show now (nullopt while there is none) and the
  // next interval; the shown entry moves to the end of the list.
  struct Tick {
    std::optional<Notice> shown;
    int nextIntervalMs = kRetryMs;
  };
  Tick next();

  // The click on the notice line: the address to open, empty for none.
  const std::string& currentUrl() const { return m_currentUrl; }

 private:
  std::vector<Notice> m_notices;
  std::string m_currentUrl;
};

// txtadv as a whole: fetch when needed, then advance.
NoticeBoard::Tick txtadv(NoticeBoard& board, const ServiceEndpoint& endpoint);

// The search-rule selection exchange.
ReplyKind uploadSearchSet(const ServiceEndpoint& endpoint, const FormFields& credentials,
                          std::string_view selection);
// The text between the first "<searchset>" and the first "</searchset>"
// (empty when either is missing), UTF-8, line breaks kept; nullopt when the
// request failed or the reply lacks "<ok>".
std::optional<std::string> downloadSearchSet(const ServiceEndpoint& endpoint, std::string_view userName);
std::optional<std::string> parseSearchSet(std::string_view gbkReply);

}  // namespace tml::account
