#include "download/toc_parse.h"

#include <algorithm>
#include <unordered_set>

#include "net/page_fetch.h"
#include "rules/regex.h"
#include "rules/rule_expr.h"
#include "text/codec.h"

namespace tml::download {
namespace {

rules::RuleMatch toGbk(const rules::RegexMatch& m) {
  rules::RuleMatch out;
  out.value = text::utf8ToGbk(m.value);
  out.groups.reserve(m.groups.size());
  for (const auto& g : m.groups) out.groups.push_back(text::utf8ToGbk(g));
  return out;
}

// Expressions whose result may depend on where the text ends (anchors,
// look-arounds, word boundaries) are evaluated on the cut text itself.
bool dependsOnTextEnd(std::string_view pattern) {
  return pattern.find('$') != std::string_view::npos || pattern.find("(?") != std::string_view::npos ||
         pattern.find("\\b") != std::string_view::npos || pattern.find("\\B") != std::string_view::npos;
}

std::string volumeFrom(const rules::RuleContext& context, std::string_view s6,
                       const std::optional<rules::RuleMatch>& heading) {
  std::string name = heading ? trimRule(rules::regsp(context, s6, *heading)) : std::string();
  return name.empty() ? std::string(kDefaultVolume) : name;
}

// The volume of every link of a page at once. The headings are matched once on
// the whole page; for a link, the last heading that ends before the first
// occurrence of its text is the one a search of the text before it would
// find last. Where a heading straddles that point the cut text is searched
// itself, so the result is always that of getfjn.
class VolumeFinder {
 public:
  VolumeFinder(const rules::RuleContext& context, std::string_view pageUtf8, std::string_view s5,
               std::string_view s6)
      : m_context(context), m_page(pageUtf8), m_s5(s5), m_s6(s6) {
    if (m_s5.empty() || m_s6.empty()) return;
    m_regex = rules::Regex::compile(text::gbkToUtf8(s5));
    if (!m_regex) return;
    if (!dependsOnTextEnd(text::gbkToUtf8(s5))) {
      if (auto all = m_regex->findAll(m_page)) m_headings = std::move(*all);
      m_fast = true;
    }
  }

  std::string volume(std::string_view linkTextUtf8) const {
    if (m_s5.empty()) {
      if (!m_s6.empty() && !trimRule(m_s6).empty()) return std::string(m_s6);
      return std::string(kDefaultVolume);
    }
    if (m_s6.empty() || !m_regex) return std::string(kDefaultVolume);
    std::size_t cut = m_page.find(linkTextUtf8);
    if (cut == std::string_view::npos) cut = m_page.size();
    if (m_fast) {
      // Matches do not overlap, so their ends rise with their offsets.
      auto after =
          std::partition_point(m_headings.begin(), m_headings.end(),
                               [&](const rules::RegexMatch& h) { return h.offset + h.value.size() <= cut; });
      const bool straddles = after != m_headings.end() && after->offset <= cut;
      if (!straddles) {
        if (after == m_headings.begin()) return volumeFrom(m_context, m_s6, std::nullopt);
        return volumeFrom(m_context, m_s6, toGbk(*std::prev(after)));
      }
    }
    auto found = m_regex->findAll(m_page.substr(0, cut));
    if (!found || found->empty()) return volumeFrom(m_context, m_s6, std::nullopt);
    return volumeFrom(m_context, m_s6, toGbk(found->back()));
  }

 private:
  const rules::RuleContext& m_context;
  std::string_view m_page;
  std::string_view m_s5;
  std::string_view m_s6;
  std::optional<rules::Regex> m_regex;
  std::vector<rules::RegexMatch> m_headings;
  bool m_fast = false;
};

}  // namespace

std::string trimRule(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string fetchToc(rules::RuleContext& context, std::string_view muluurl, const rules::SiteRule& rule) {
  const std::string page = net::opurl(muluurl, "", 0, context.settings, &context.webpath, context.stop);
  return rules::guizstr(context, page, rule[1]);
}

std::vector<TocEntry> parseToc(const rules::RuleContext& context, std::string_view page,
                               const rules::SiteRule& rule) {
  std::vector<TocEntry> entries;
  auto links = rules::Regex::compile(text::gbkToUtf8(rule[2]));
  if (!links) return entries;
  const std::string pageUtf8 = text::gbkToUtf8(page);
  auto matches = links->findAll(pageUtf8);
  if (!matches) return entries;
  const VolumeFinder volumes(context, pageUtf8, rule[5], rule[6]);
  entries.reserve(matches->size());
  for (const auto& m : *matches) {
    const rules::RuleMatch gbk = toGbk(m);
    TocEntry e;
    e.url = trimRule(rules::regsp(context, rule[4], gbk));
    e.name = trimRule(rules::regsp(context, rule[3], gbk));
    e.volume = volumes.volume(m.value);
    e.linkText = gbk.value;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<TocEntry> uniqueByAddress(std::vector<TocEntry> entries) {
  std::unordered_set<std::string> seen;
  std::vector<TocEntry> out;
  out.reserve(entries.size());
  for (auto& e : entries) {
    if (seen.insert(e.url).second) out.push_back(std::move(e));
  }
  return out;
}

std::string getfjn(const rules::RuleContext& context, std::string_view page, std::string_view linkText,
                   std::string_view s5, std::string_view s6) {
  const std::string pageUtf8 = text::gbkToUtf8(page);
  return VolumeFinder(context, pageUtf8, s5, s6).volume(text::gbkToUtf8(linkText));
}

}  // namespace tml::download
