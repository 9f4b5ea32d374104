#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_context.h"
#include "rules/site_rule.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::download {

// The volume name of chapters when the rules give none.
inline constexpr std::string_view kDefaultVolume = "\xD5\xFD\xCE\xC4";  // 正文 in GBK

// One chapter link of a table of contents, GBK text as the rules filled it.
struct TocEntry {
  std::string name;      // s3 filled and trimmed
  std::string volume;    // getfjn
  std::string url;       // s4 filled and trimmed; the chapter's identity in its book
  std::string linkText;  // the whole s2 match
};

// Leading and trailing characters up to and including the space removed.
std::string trimRule(std::string_view text);

// Fetches a table of contents (base tracking on, so the context's webpath
// becomes the page's folder) and runs s1 on it: the text stozj and stozjpx
// read. Empty text when the fetch fails or the context's stop flag ends it.
std::string fetchToc(rules::RuleContext& context, std::string_view muluurl, const rules::SiteRule& rule);

// Every match of s2 in a prepared table of contents, in page order, with name,
// address and volume. Addresses that occur twice are listed twice; the merge
// keeps the first (see uniqueByAddress). An invalid s2 gives no entries.
std::vector<TocEntry> parseToc(const rules::RuleContext& context, std::string_view page,
                               const rules::SiteRule& rule);

// Entries with an address seen before removed, order kept: what a merge into
// an empty book inserts.
std::vector<TocEntry> uniqueByAddress(std::vector<TocEntry> entries);

// getfjn: the volume of the chapter whose link text is linkText. With s5
// empty, s6 as it reads; with both set, s6 filled from the last s5 match in
// the page text before the first occurrence of linkText; "正文" when that
// gives nothing.
std::string getfjn(const rules::RuleContext& context, std::string_view page, std::string_view linkText,
                   std::string_view s5, std::string_view s6);

}  // namespace tml::download
