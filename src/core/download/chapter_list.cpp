#include "download/chapter_list.h"

#include <iterator>
#include <unordered_set>

#include "library/library_db.h"
#include "rules/rule_expr.h"
#include "text/codec.h"

namespace tml::download {

std::optional<MergeCounts> stozj(const rules::RuleContext& context, std::string_view page, library::Id bookId,
                                 const rules::SiteRule& rule, library::LibraryDb& db) {
  const std::vector<TocEntry> entries = parseToc(context, page, rule);
  // One transaction: a second program merging the same book waits for it, so
  // the lookups below stay true and paix numbers are not handed out twice.
  library::LibraryDb::WriteTransaction transaction(db);
  if (!transaction.active()) return std::nullopt;
  // A book deleted while its list was being fetched gets no chapters: they
  // would stay in the library with nothing to show them. Asked inside the
  // transaction, so a delete cannot slip in between.
  auto book = db.book(bookId);
  if (!book) return std::nullopt;
  if (!*book) return MergeCounts{};
  auto largest = db.largestChapterPaix(bookId);
  if (!largest) return std::nullopt;
  std::int64_t paix = *largest;
  // The book's addresses read at once: a long list would otherwise cost a
  // lookup per link. Addresses inserted below join them, so a link listed
  // twice is inserted once.
  auto urls = db.chapterUrls(bookId);
  if (!urls) return std::nullopt;
  std::unordered_set<std::string> known(std::make_move_iterator(urls->begin()),
                                        std::make_move_iterator(urls->end()));
  urls->clear();
  MergeCounts counts;
  std::vector<library::NewChapter> rows;
  for (const TocEntry& entry : entries) {
    std::string url = text::gbkToUtf8(entry.url);
    if (!known.insert(url).second) {
      ++counts.known;
      continue;
    }
    library::NewChapter row;
    row.bookId = bookId;
    row.zhangjieName = text::gbkToUtf8(entry.name);
    row.fenjuanName = text::gbkToUtf8(entry.volume);
    row.zhangjieUrl = std::move(url);
    row.paix = ++paix;
    rows.push_back(std::move(row));
  }
  counts.inserted = static_cast<int>(db.insertChapters(rows));
  counts.failed = static_cast<int>(rows.size()) - counts.inserted;
  if (!transaction.commit()) return std::nullopt;
  return counts;
}

int stozjpx(const rules::RuleContext& context, std::string_view page, library::Id bookId,
            const rules::SiteRule& rule, library::LibraryDb& db) {
  const std::vector<TocEntry> entries = parseToc(context, page, rule);
  // One transaction: one commit for the whole list instead of one per link,
  // which for a long book kept the window waiting for seconds.
  library::LibraryDb::WriteTransaction transaction(db);
  int renumbered = 0;
  std::int64_t k = 0;
  for (const TocEntry& entry : entries) {
    ++k;
    if (db.setChapterPaixByUrl(bookId, text::gbkToUtf8(entry.url), k)) ++renumbered;
  }
  if (transaction.active() && !transaction.commit()) return 0;
  return renumbered;
}

std::optional<ChapterNames> regetzjfjnm(const rules::RuleContext& context, std::string_view page,
                                        library::Id bookId, library::Id zhangjieId,
                                        std::string_view zhangjieUrlUtf8, const rules::SiteRule& rule,
                                        library::LibraryDb& db) {
  std::optional<ChapterNames> last;
  for (const TocEntry& entry : parseToc(context, page, rule)) {
    if (text::gbkToUtf8(entry.url) != zhangjieUrlUtf8) continue;
    ChapterNames names{text::gbkToUtf8(entry.name), text::gbkToUtf8(entry.volume)};
    if (db.updateChapterNames(bookId, zhangjieId, names.zhangjieName, names.fenjuanName)) {
      last = std::move(names);
    }
  }
  return last;
}

}  // namespace tml::download
