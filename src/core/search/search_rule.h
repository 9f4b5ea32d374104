#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fs/app_paths.h"

namespace tml::search {

inline constexpr int kSearchRuleFields = 11;

// One website's search rule, a <sw> record of the rule pack's search block.
// Every field is GBK text with "{{br}}" already turned into CR LF:
// s0 the site's address, s1 the rule's key, s2/s3 the search address by book
// name/author ("[key]", "[enkey]"), s4 page preparation program, s5 the result
// pattern, s6..s9 templates of book name, author, latest chapter and table of
// contents address, s10 carried along.
struct SearchRule {
  std::string wn;
  std::array<std::string, kSearchRuleFields> s;
  // The record's text as it stands in the block, to remove it from the text
  // that is still unclaimed when a selection picks it.
  std::string record;
  const std::string& operator[](int n) const { return s[static_cast<std::size_t>(n)]; }
};

// Every record of the search block, in block order. A line that is not a
// whole record is passed over.
std::vector<SearchRule> parseSearchRules(std::string_view block);

// One line of db/searchset.dat: the part before the first comma is the key,
// the part after it the flag ("1" searched). Lines without a comma are dropped.
struct SelectionLine {
  std::string key;  // GBK
  std::string flag;
  bool ticked() const { return flag == "1"; }
};
std::vector<SelectionLine> parseSelection(std::string_view text);

// The file's GBK text; empty when it is missing or unreadable.
std::string readSearchSet(const fs::AppPaths& paths);
// Replaces db/searchset.dat atomically with the given text.
std::error_code writeSearchSet(const fs::AppPaths& paths, std::string_view text);
// The selection text: "key,1" or "key,0" per row, each line ended by CR LF.
std::string selectionText(const std::vector<SelectionLine>& lines);

// True when the two keys are the same text without regard to ASCII letter
// case (the trail byte of a GBK character is never folded).
bool sameKey(std::string_view a, std::string_view b);

// The rules picked by a selection, in selection order. For each line with a
// non-empty key (only ticked lines when onlyTicked), the first rule not yet
// picked whose s1 equals the key; every record with the same text is then
// claimed, so a key listed twice yields its rule once. Each result carries the
// line's tick and the rule's index in rules.
struct PickedRule {
  std::size_t index;
  bool ticked;
};
std::vector<PickedRule> pickRules(const std::vector<SearchRule>& rules,
                                  const std::vector<SelectionLine>& lines, bool onlyTicked,
                                  std::vector<bool>* claimed = nullptr);

// The rules a search asks, in order: the ticked lines of the selection that
// name a rule, or every rule of the block when none does.
std::vector<SearchRule> searchList(std::string_view block, std::string_view selection);

// The add-book dialog's loaded rule list. loadss rebuilds it from the program
// folder only while rules::searchlistdirty is set, and clears the flag.
class SearchRuleList {
 public:
  explicit SearchRuleList(fs::AppPaths paths) : m_paths(std::move(paths)) {}
  // True when the list was rebuilt.
  bool loadss();
  const std::vector<SearchRule>& rules() const { return m_rules; }

 private:
  fs::AppPaths m_paths;
  std::vector<SearchRule> m_rules;
};

// encodestr: the key (GBK) as the ECMAScript encodeURI encodes its text: UTF-8
// bytes, upper-case percent escapes, the characters encodeURI keeps left as
// they are. A key that is no clean text (bytes that are not characters) is
// returned unchanged, as encodeURI would refuse it.
std::string encodestr(std::string_view keyGbk);

}  // namespace tml::search
