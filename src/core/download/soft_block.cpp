/*
 * Splits the blockwords option into phrases. Chapter texts of a job are checked against those
 * phrases and against texts already stored. check only reads and remember only records, so a text
 * is checked first and recorded once stored.
 */
#include "download/soft_block.h"

#include <functional>

#include "rules/gbk_text.h"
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
    // For " a | b ||c" the pieces " a ", " b ", "" and "c" give a, b and c.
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

SoftBlockCheck::SoftBlockCheck(std::vector<std::string> phrases) {
  for (std::string& phrase : phrases) {
    std::string gbk = text::utf8ToGbk(phrase);
    // A phrase with no GBK form cannot stand in a GBK text.
    if (text::gbkToUtf8(gbk) == phrase) m_phrases.push_back({std::move(phrase), std::move(gbk)});
  }
}

SoftBlockCheck::Key SoftBlockCheck::keyOf(std::string_view gbkText) {
  // Length plus hash: two different texts with the same size and hash count as the same text.
  return {gbkText.size(), std::hash<std::string_view>{}(gbkText)};
}

std::optional<std::string> SoftBlockCheck::check(std::string_view url, std::string_view gbkText,
                                                 long long count) const {
  // A text of kShortText or more skips the phrase search but still goes through the duplicate
  // test.
  if (count < kShortText) {
    // Matched at character boundaries only: a bare byte search could match
    // across the halves of two characters.
    for (const Phrase& phrase : m_phrases) {
      if (rules::gbkFind(gbkText, phrase.gbk) != std::string_view::npos)
        return std::string(url) + ": 含有“" + phrase.utf8 + "”";
    }
  }
  auto seen = m_seen.find(keyOf(gbkText));
  // The same text seen again under its own address is not taken as a block page.
  if (seen != m_seen.end() && seen->second != url) {
    return std::string(url) + ": 与 " + seen->second + " 的正文相同";
  }
  return std::nullopt;
}

void SoftBlockCheck::remember(std::string_view url, std::string_view gbkText) {
  // try_emplace keeps the first address stored for a text, so the message names that address.
  m_seen.try_emplace(keyOf(gbkText), url);
}

}  // namespace tml::download
