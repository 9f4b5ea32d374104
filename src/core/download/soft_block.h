#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tml::settings {
class SettingsTable;
}

namespace tml::download {

// The phrases of the blockwords option: split at "|", spaces around each
// taken off, empty ones dropped. Null settings: the option's default.
std::vector<std::string> blockwordsOf(const settings::SettingsTable* settings);

// Tells a site's "please slow down" page, served with a 200 and cut down by
// the rules like a chapter, from the chapter itself, within one job. Stored,
// such a page would count as the chapter's text and never be fetched again.
class SoftBlockCheck {
 public:
  // Shorter than this (zishutj's count) and holding a throttle phrase: a
  // block page. A short chapter without one is an author's notice.
  static constexpr long long kShortText = 500;

  explicit SoftBlockCheck(std::vector<std::string> phrases);

  // Why the chapter text at url (GBK, before its closing CR LF, counted as
  // zishutj counts) looks like a block page; nothing when it does not.
  std::optional<std::string> check(std::string_view url, std::string_view gbkText, long long count) const;
  // Records a text that was stored, so that the same text under another
  // address later in the job is seen for what it is.
  void remember(std::string_view url, std::string_view gbkText);

 private:
  using Key = std::pair<std::size_t, std::uint64_t>;  // length and hash of a text
  static Key keyOf(std::string_view gbkText);

  struct Phrase {
    std::string utf8;  // as the option gives it, for the message
    std::string gbk;   // as it stands in a chapter text
  };
  std::vector<Phrase> m_phrases;
  std::map<Key, std::string> m_seen;  // stored text -> its address
};

}  // namespace tml::download
