#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::rules {

inline constexpr int kSiteRuleFields = 11;

// One website's rules as read from the pack: s0..s10, GBK text with CR LF line
// breaks ("{{br}}" already turned into CR LF). s1 and s7 and s10 are rule
// programs, s2 s5 s8 expressions, s3 s4 s6 s9 templates.
struct SiteRule {
  std::array<std::string, kSiteRuleFields> s;
  const std::string& operator[](int n) const { return s[static_cast<std::size_t>(n)]; }
};

// geturlkey: the site key of an address (http://www.p.q/book/12/ -> .p.q,
// http://p.q:8080/ -> .p.q:8080). The address is in the local code page, like
// the pack (an ASCII address reads the same in UTF-8); only ASCII letters are
// lower-cased and GBK trail bytes are never taken for letters or slashes.
std::string geturlkey(std::string_view url);

// shh: every "{{br}}" becomes CR LF.
std::string shh(std::string_view value);

// The keys getdsbykey tries for a site key, in order: the key itself, then
// shorter ones (drop the first character and the first label), at most five,
// ending early after the catch-all key ".".
std::vector<std::string> lookupKeys(std::string_view key);

// An immutable site-rules text (`siterules`, block 1 of the pack). Each lookup
// searches the text by regular expression as the rule records are defined: the
// site key goes into the expression unescaped, so its dots match any character
// (a record keyed wp.q serves the key .p.q).
class SiteRules {
 public:
  explicit SiteRules(std::string gbkText = {});

  const std::string& text() const { return m_gbk; }
  bool empty() const { return m_gbk.empty(); }

  // getdsbykey: the first record found for the key or one of its shorter
  // forms; nothing when the website is not supported.
  std::optional<SiteRule> getdsbykey(std::string_view key) const;

  // The key that found a record (one of lookupKeys(key)) together with the rule.
  struct Found {
    std::string key;
    SiteRule rule;
  };
  std::optional<Found> lookup(std::string_view key) const;

 private:
  std::string m_gbk;
  std::string m_utf8;  // what the expressions run on
};

// The site rules the program holds in memory. A lookup works on the snapshot
// it started with; installing a new pack swaps the whole snapshot at once, so
// a worker never sees a half-replaced text.
class SiteRuleStore {
 public:
  SiteRuleStore();

  std::shared_ptr<const SiteRules> snapshot() const { return m_current.load(); }
  void replace(std::shared_ptr<const SiteRules> rules);

  // Reads block 1 of the pack file into a new snapshot (empty when missing).
  void load(const std::filesystem::path& packFile);

  std::optional<SiteRule> getdsbykey(std::string_view key) const { return snapshot()->getdsbykey(key); }
  std::optional<SiteRule> forUrl(std::string_view url) const { return getdsbykey(geturlkey(url)); }

 private:
  std::atomic<std::shared_ptr<const SiteRules>> m_current;
};

// searchlistdirty: set at start-up and whenever a new rule pack (or a new
// search selection) is installed; the search subsystem rebuilds its list of
// sites when it sees it and clears it.
extern std::atomic<bool> searchlistdirty;

}  // namespace tml::rules
