#include "rules/site_rule.h"

#include "rules/gbk_text.h"
#include "rules/regex.h"
#include "rules/rule_pack.h"
#include "text/codec.h"

namespace tml::rules {
namespace {

constexpr int kMaxSearches = 5;

std::string recordPattern(std::string_view keyUtf8) {
  std::string p = "<dw><wk>";
  p += keyUtf8;
  p += "</wk>";
  for (int n = 0; n < kSiteRuleFields; ++n) {
    const std::string num = std::to_string(n);
    p += "<s" + num + ">(.*?)</s" + num + ">";
  }
  p += "</dw>";
  return p;
}

}  // namespace

std::atomic<bool> searchlistdirty{true};

std::string geturlkey(std::string_view url) {
  // Walk by character so that the trail byte of a GBK character is never
  // taken for a letter, a backslash or a slash.
  std::string key(url);
  for (std::size_t i = 0; i < key.size(); i += gbkCharLength(key, i)) {
    if (key[i] >= 'A' && key[i] <= 'Z') key[i] = static_cast<char>(key[i] - 'A' + 'a');
  }
  gbkReplaceAll(key, "\\", "/");
  gbkReplaceAll(key, "http://", ".");
  gbkReplaceAll(key, "https://", ".");
  gbkReplaceAll(key, "www", ".");
  while (gbkReplaceAll(key, "..", ".")) {
  }
  if (auto slash = gbkFind(key, "/"); slash != std::string::npos) key.erase(slash);
  return key;
}

std::string shh(std::string_view value) { return gbkReplaced(value, "{{br}}", "\r\n"); }

std::vector<std::string> lookupKeys(std::string_view key) {
  std::vector<std::string> keys{std::string(key)};
  std::string cur(key);
  while (static_cast<int>(keys.size()) < kMaxSearches && cur != ".") {
    if (cur.find('.') != std::string::npos) {
      cur.erase(0, 1);
      if (auto dot = cur.find('.'); dot != std::string::npos) {
        cur.erase(0, dot + 1);
      } else {
        cur = ".";
      }
    }
    keys.push_back(cur);
  }
  return keys;
}

SiteRules::SiteRules(std::string gbkText) : m_gbk(std::move(gbkText)), m_utf8(text::gbkToUtf8(m_gbk)) {}

std::optional<SiteRules::Found> SiteRules::lookup(std::string_view key) const {
  if (m_utf8.empty()) return std::nullopt;
  for (const std::string& k : lookupKeys(key)) {
    // The key is expression text on purpose (its dots match any character);
    // a key that is no valid expression, or a search that gives up, simply
    // finds nothing for that attempt.
    auto re = Regex::compile(recordPattern(text::gbkToUtf8(k)));
    if (!re) continue;
    auto first = re->findFirst(m_utf8);
    if (!first || !*first) continue;
    const RegexMatch& m = **first;
    if (m.groups.size() < static_cast<std::size_t>(kSiteRuleFields)) continue;
    Found found{k, {}};
    for (int n = 0; n < kSiteRuleFields; ++n) {
      found.rule.s[static_cast<std::size_t>(n)] = shh(text::utf8ToGbk(m.groups[static_cast<std::size_t>(n)]));
    }
    return found;
  }
  return std::nullopt;
}

std::optional<SiteRule> SiteRules::getdsbykey(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::nullopt;
  return std::move(found->rule);
}

SiteRuleStore::SiteRuleStore() : m_current(std::make_shared<const SiteRules>()) {}

void SiteRuleStore::replace(std::shared_ptr<const SiteRules> rules) {
  if (!rules) rules = std::make_shared<const SiteRules>();
  m_current.store(std::move(rules));
}

void SiteRuleStore::load(const std::filesystem::path& packFile) {
  replace(std::make_shared<const SiteRules>(getsetstr(packFile, kSiteRulesBlock)));
}

}  // namespace tml::rules
