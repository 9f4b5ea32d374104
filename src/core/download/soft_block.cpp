#include "download/soft_block.h"

#include <functional>

#include "settings/settings_table.h"
#include "text/codec.h"

namespace tml::download {

std::vector<std::string> blockwordsOf(const settings::SettingsTable* settings) {
  const std::string text =
      settings
          ? settings->get(settings::blockwords)
          : std::string(
                settings::settingDefs()[static_cast<std::size_t>(settings::Set::blockwords)].defaultValue);
  std::vector<std::string> phrases;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    std::string_view phrase =
        std::string_view(text).substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    while (!phrase.empty() && phrase.front() == ' ') phrase.remove_prefix(1);
    while (!phrase.empty() && phrase.back() == ' ') phrase.remove_suffix(1);
    if (!phrase.empty()) phrases.emplace_back(phrase);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return phrases;
}

SoftBlockCheck::SoftBlockCheck(std::vector<std::string> phrases) : m_phrases(std::move(phrases)) {}

SoftBlockCheck::Key SoftBlockCheck::keyOf(std::string_view gbkText) {
  return {gbkText.size(), std::hash<std::string_view>{}(gbkText)};
}

std::optional<std::string> SoftBlockCheck::check(std::string_view url, std::string_view gbkText,
                                                 long long count) const {
  if (count < kShortText && !m_phrases.empty()) {
    // Matched on the decoded text: in GBK bytes a phrase could match across
    // the halves of two characters.
    const std::string utf8 = text::gbkToUtf8(gbkText);
    for (const std::string& phrase : m_phrases) {
      if (utf8.find(phrase) != std::string::npos) return std::string(url) + ": 含有“" + phrase + "”";
    }
  }
  auto seen = m_seen.find(keyOf(gbkText));
  if (seen != m_seen.end() && seen->second != url) {
    return std::string(url) + ": 与 " + seen->second + " 的正文相同";
  }
  return std::nullopt;
}

void SoftBlockCheck::remember(std::string_view url, std::string_view gbkText) {
  m_seen.try_emplace(keyOf(gbkText), url);
}

}  // namespace tml::download
