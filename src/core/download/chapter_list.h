#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "download/toc_parse.h"
#include "library/library_types.h"
#include "rules/rule_context.h"
#include "rules/site_rule.h"

namespace tml::library {
class LibraryDb;
}

namespace tml::download {

// Merging a table of contents into the library. Page text, rule fields and
// filled templates are local-code-page (GBK) bytes; the library stores UTF-8.

struct MergeCounts {
  int inserted = 0;  // new chapter rows
  int known = 0;     // links whose address the book already has
  int failed = 0;    // links skipped because a statement failed
};

// stozj: appends the chapters of the page that the book does not have yet, in
// page order after its largest paix, with their volume names. An address that
// occurs twice is inserted once, at its first place; chapters missing from
// the page stay as they are. All in one write transaction. Nothing when the
// library cannot be read or the merge cannot be committed.
std::optional<MergeCounts> stozj(const rules::RuleContext& context, std::string_view page, library::Id bookId,
                                 const rules::SiteRule& rule, library::LibraryDb& db);

// stozjpx: the chapter of the k-th link (k from 1) gets paix k; an address
// listed twice takes the number of its last place, in one write transaction.
// Returns the number of links renumbered (failed statements skipped; 0 when
// the whole cannot be committed).
int stozjpx(const rules::RuleContext& context, std::string_view page, library::Id bookId,
            const rules::SiteRule& rule, library::LibraryDb& db);

// regetzjfjnm: reads the name and volume of one chapter again from the page,
// from every link whose address equals the chapter's exactly (the last one
// wins). Returns the new (name, volume) in UTF-8 when a row was updated, for
// the chapter list entry; nothing when no link matched or the update failed.
struct ChapterNames {
  std::string zhangjieName;
  std::string fenjuanName;
};
std::optional<ChapterNames> regetzjfjnm(const rules::RuleContext& context, std::string_view page,
                                        library::Id bookId, library::Id zhangjieId,
                                        std::string_view zhangjieUrlUtf8, const rules::SiteRule& rule,
                                        library::LibraryDb& db);

}  // namespace tml::download
