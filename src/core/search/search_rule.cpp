#include "search/search_rule.h"

#include "fs/atomic_file.h"
#include "rules/gbk_text.h"
#include "rules/rule_expr.h"
#include "rules/rule_pack.h"
#include "rules/site_rule.h"
#include "text/codec.h"

namespace tml::search {
namespace {

std::string recordPattern() {
  std::string p = "<sw><wn>(.*?)</wn>";
  for (int n = 0; n < kSearchRuleFields; ++n) {
    const std::string num = std::to_string(n);
    p += "<s" + num + ">(.*?)</s" + num + ">";
  }
  p += "</sw>";
  return p;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<SearchRule> parseSearchRules(std::string_view block) {
  std::vector<SearchRule> rules;
  auto matches = rules::matchAll(block, recordPattern());
  if (!matches) return rules;
  for (rules::RuleMatch& m : *matches) {
    if (m.groups.size() < static_cast<std::size_t>(kSearchRuleFields + 1)) continue;
    SearchRule r;
    r.wn = rules::shh(m.groups[0]);
    for (int n = 0; n < kSearchRuleFields; ++n)
      r.s[static_cast<std::size_t>(n)] = rules::shh(m.groups[n + 1]);
    r.record = std::move(m.value);
    rules.push_back(std::move(r));
  }
  return rules;
}

std::vector<SelectionLine> parseSelection(std::string_view text) {
  std::vector<SelectionLine> lines;
  for (std::string_view line : splitLines(text)) {
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    lines.push_back({std::string(line.substr(0, comma)), std::string(line.substr(comma + 1))});
  }
  return lines;
}

std::string readSearchSet(const fs::AppPaths& paths) {
  std::string text;
  if (!fs::readFile(paths.searchSetFile(), text)) return {};
  return text;
}

std::error_code writeSearchSet(const fs::AppPaths& paths, std::string_view text) {
  std::error_code ec;
  std::filesystem::create_directories(paths.searchSetFile().parent_path(), ec);
  if (ec) return ec;
  return fs::writeFileAtomic(paths.searchSetFile(), text);
}

std::string selectionText(const std::vector<SelectionLine>& lines) {
  std::string text;
  for (const SelectionLine& l : lines) text += l.key + "," + l.flag + "\r\n";
  return text;
}

bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t len = rules::gbkCharLength(a, i);
    if (len == 1) {
      if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    } else if (a.substr(i, len) != b.substr(i, len)) {
      return false;
    }
    i += len;
  }
  return true;
}

std::vector<PickedRule> pickRules(const std::vector<SearchRule>& rules,
                                  const std::vector<SelectionLine>& lines, bool onlyTicked,
                                  std::vector<bool>* claimedOut) {
  std::vector<bool> claimed(rules.size(), false);
  std::vector<PickedRule> picked;
  for (const SelectionLine& line : lines) {
    if (line.key.empty() || (onlyTicked && !line.ticked())) continue;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (claimed[i] || !sameKey(rules[i][1], line.key)) continue;
      picked.push_back({i, line.ticked()});
      for (std::size_t j = 0; j < rules.size(); ++j)
        if (rules[j].record == rules[i].record) claimed[j] = true;
      break;
    }
  }
  if (claimedOut) *claimedOut = std::move(claimed);
  return picked;
}

std::vector<SearchRule> searchList(std::string_view block, std::string_view selection) {
  std::vector<SearchRule> all = parseSearchRules(block);
  const std::vector<PickedRule> picked = pickRules(all, parseSelection(selection), true);
  if (picked.empty()) return all;
  std::vector<SearchRule> list;
  list.reserve(picked.size());
  for (const PickedRule& p : picked) list.push_back(all[p.index]);
  return list;
}

bool SearchRuleList::loadss() {
  if (!rules::searchlistdirty.exchange(false)) return false;
  m_rules =
      searchList(rules::getsetstr(m_paths.rulePackFile(), rules::kSearchRulesBlock), readSearchSet(m_paths));
  return true;
}

std::string encodestr(std::string_view keyGbk) {
  const std::string utf8 = text::gbkToUtf8(keyGbk);
  if (!text::isCleanUtf8(utf8)) return std::string(keyGbk);
  static constexpr std::string_view kKept = ";,/?:@&=+$-_.!~*'()#";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size() * 3);
  for (unsigned char c : utf8) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum || (c != 0 && kKept.find(static_cast<char>(c)) != std::string_view::npos)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace tml::search
