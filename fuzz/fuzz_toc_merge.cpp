// The table-of-contents merge with a fixed rule on a random page, into a real
// library file: merging the same page twice adds nothing the second time, and
// renumbering afterwards never fails.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "download/chapter_list.h"
#include "library/library_db.h"
#include "rules/site_rule.h"

namespace {

struct Library {
  std::filesystem::path folder;
  std::unique_ptr<tml::library::LibraryDb> db;
  tml::library::Id typeId = 0;

  Library() {
    char name[] = "/tmp/tomeloft-fuzz-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    folder = name;
    std::string error;
    if (!tml::library::createLibraryFile(folder / "book.dat", &error)) std::abort();
    db = tml::library::LibraryDb::open(folder / "book.dat", &error);
    if (!db) std::abort();
    typeId = db->insertCategory("c").value();
  }
  ~Library() {
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

tml::rules::SiteRule tocRule() {
  tml::rules::SiteRule r;
  r.s[2] = "<a href='([^']*)'>([^<]*)</a>";
  r.s[3] = "$2";
  r.s[4] = "[webpath]$1";
  r.s[5] = "<h3>([^<]*)</h3>";
  r.s[6] = "$1";
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Library library;
  static const tml::rules::SiteRule rule = tocRule();
  const std::string page(reinterpret_cast<const char*>(data), size);
  tml::rules::RuleContext context;
  context.webpath = "http://127.0.0.1:9/b/";

  auto& db = *library.db;
  const tml::library::Id bookId = db.insertBook(library.typeId, "b", "a", "http://127.0.0.1:9/b/").value();
  auto first = tml::download::stozj(context, page, bookId, rule, db);
  auto second = tml::download::stozj(context, page, bookId, rule, db);
  if (!first || !second || first->failed != 0 || second->inserted != 0) std::abort();
  (void)tml::download::stozjpx(context, page, bookId, rule, db);
  if (!db.deleteChaptersOfBook(bookId) || !db.deleteBook(bookId)) std::abort();
  return 0;
}
