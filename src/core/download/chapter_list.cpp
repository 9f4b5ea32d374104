#include "download/chapter_list.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "library/library_db.h"
#include "rules/regex.h"
#include "rules/rule_expr.h"
#include "text/codec.h"

namespace tml::download {

namespace {

using rules::Regex;
using rules::RegexMatch;
using rules::RuleMatch;

const std::string& mainVolumeGbk() {
  static const std::string name = text::utf8ToGbk("正文");
  return name;
}

RuleMatch toRuleMatch(const RegexMatch& m) {
  RuleMatch out;
  out.value = text::utf8ToGbk(m.value);
  out.groups.reserve(m.groups.size());
  for (const auto& g : m.groups) out.groups.push_back(text::utf8ToGbk(g));
  return out;
}

// Every match of a GBK pattern over UTF-8 text, with offsets; nothing for an
// invalid expression or one that gave up.
std::optional<std::vector<RegexMatch>> findAll(std::string_view patternGbk, std::string_view utf8) {
  auto regex = Regex::compile(text::gbkToUtf8(patternGbk));
  if (!regex) return std::nullopt;
  return regex->findAll(utf8);
}

std::size_t findFirst(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return 0;
  const void* hit = ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
  return hit ? static_cast<const char*>(hit) - haystack.data() : std::string_view::npos;
}

std::string volumeOrMain(std::string name) {
  if (trimRule(name).empty()) return mainVolumeGbk();
  return name;
}

// The volume names of many links of one page. The headings are found once
// over the whole page; for a link, the last heading that ends before the
// link's first occurrence is the one the search over the text before the link
// would find, as long as no heading runs across that point and the pattern
// cannot look past it (anchors, word boundaries, lookarounds). In those cases
// the text before the link is searched again, as getfjn does.
class VolumeFinder {
 public:
  VolumeFinder(const rules::RuleContext& context, std::string_view pageUtf8, std::string_view s5,
               std::string_view s6)
      : m_context(context), m_page(pageUtf8), m_s5(s5), m_s6(s6) {
    if (m_s5.empty() || m_s6.empty()) return;
    const bool looksBeyond =
        m_s5.find('$') != std::string_view::npos || m_s5.find("\\b") != std::string_view::npos ||
        m_s5.find("\\B") != std::string_view::npos || m_s5.find("(?") != std::string_view::npos;
    if (looksBeyond) return;
    auto headings = findAll(m_s5, m_page);
    if (!headings) return;
    m_headings = std::move(*headings);
    m_fast = true;
  }

  std::string volumeFor(std::string_view linkUtf8) const {
    if (m_s5.empty()) return volumeOrMain(std::string(m_s6));
    if (m_s6.empty()) return mainVolumeGbk();
    std::size_t cut = findFirst(m_page, linkUtf8);
    if (cut == std::string_view::npos) cut = m_page.size();
    if (!m_fast) return slowVolume(cut);
    // First heading that ends after the cut.
    auto after = std::partition_point(m_headings.begin(), m_headings.end(), [cut](const RegexMatch& h) {
      return h.offset + h.value.size() <= cut;
    });
    if (after != m_headings.end() && after->offset < cut) return slowVolume(cut);
    if (after == m_headings.begin()) return mainVolumeGbk();
    return volumeOrMain(trimRule(rules::regsp(m_context, m_s6, toRuleMatch(*std::prev(after)))));
  }

 private:
  std::string slowVolume(std::size_t cut) const {
    auto headings = findAll(m_s5, m_page.substr(0, cut));
    if (!headings || headings->empty()) return mainVolumeGbk();
    return volumeOrMain(trimRule(rules::regsp(m_context, m_s6, toRuleMatch(headings->back()))));
  }

  const rules::RuleContext& m_context;
  std::string_view m_page;
  std::string_view m_s5;
  std::string_view m_s6;
  bool m_fast = false;
  std::vector<RegexMatch> m_headings;
};

}  // namespace

std::string trimRule(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

std::string getfjn(const rules::RuleContext& context, std::string_view page, std::string_view linkText,
                   std::string_view s5, std::string_view s6) {
  if (s5.empty()) return volumeOrMain(std::string(s6));
  if (s6.empty()) return mainVolumeGbk();
  const std::string pageUtf8 = text::gbkToUtf8(page);
  return VolumeFinder(context, pageUtf8, s5, s6).volumeFor(text::gbkToUtf8(linkText));
}

std::optional<MergeCounts> stozj(const rules::RuleContext& context, std::string_view page, library::Id bookId,
                                 const rules::SiteRule& rule, library::LibraryDb& db) {
  auto largest = db.largestChapterPaix(bookId);
  if (!largest) return std::nullopt;
  std::int64_t paix = *largest;
  MergeCounts counts;
  const std::string pageUtf8 = text::gbkToUtf8(page);
  auto links = findAll(rule[2], pageUtf8);
  if (!links) return counts;
  VolumeFinder volumes(context, pageUtf8, rule[5], rule[6]);
  for (const RegexMatch& link : *links) {
    const RuleMatch match = toRuleMatch(link);
    const std::string url = text::gbkToUtf8(trimRule(rules::regsp(context, rule[4], match)));
    auto existing = db.chapterByUrl(bookId, url);
    if (!existing) {
      ++counts.failed;
      continue;
    }
    if (*existing) {
      ++counts.known;
      continue;
    }
    ++paix;
    library::NewChapter row;
    row.bookId = bookId;
    row.zhangjieName = text::gbkToUtf8(trimRule(rules::regsp(context, rule[3], match)));
    row.fenjuanName = text::gbkToUtf8(volumes.volumeFor(link.value));
    row.zhangjieUrl = url;
    row.paix = paix;
    if (db.insertChapter(row)) {
      ++counts.inserted;
    } else {
      ++counts.failed;
    }
  }
  return counts;
}

int stozjpx(const rules::RuleContext& context, std::string_view page, library::Id bookId,
            const rules::SiteRule& rule, library::LibraryDb& db) {
  auto links = rules::matchAll(page, rule[2]);
  if (!links) return 0;
  int renumbered = 0;
  std::int64_t k = 0;
  for (const RuleMatch& link : *links) {
    ++k;
    const std::string url = text::gbkToUtf8(trimRule(rules::regsp(context, rule[4], link)));
    if (db.setChapterPaixByUrl(bookId, url, k)) ++renumbered;
  }
  return renumbered;
}

std::optional<ChapterNames> regetzjfjnm(const rules::RuleContext& context, std::string_view page,
                                        library::Id bookId, library::Id zhangjieId,
                                        std::string_view zhangjieUrlUtf8, const rules::SiteRule& rule,
                                        library::LibraryDb& db) {
  auto links = rules::matchAll(page, rule[2]);
  if (!links) return std::nullopt;
  std::optional<ChapterNames> last;
  for (const RuleMatch& link : *links) {
    const std::string url = text::gbkToUtf8(trimRule(rules::regsp(context, rule[4], link)));
    if (url != zhangjieUrlUtf8) continue;
    ChapterNames names;
    names.zhangjieName = text::gbkToUtf8(trimRule(rules::regsp(context, rule[3], link)));
    names.fenjuanName = text::gbkToUtf8(getfjn(context, page, link.value, rule[5], rule[6]));
    if (db.updateChapterNames(bookId, zhangjieId, names.zhangjieName, names.fenjuanName)) {
      last = std::move(names);
    }
  }
  return last;
}

}  // namespace tml::download
