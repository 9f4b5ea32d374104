#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dev_server.h"
#include "fs/app_paths.h"
#include "library/library_db.h"
#include "rules/site_rule.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace tml::test {

// A program folder with an empty library and one book in one category.
struct LibraryFixture {
  TempProgramFolder dir;
  fs::AppPaths paths{dir.path()};
  std::unique_ptr<library::LibraryDb> db;
  library::Id typeId = 0;
  library::Id bookId = 0;

  explicit LibraryFixture(const std::string& muluUrl = "http://p.q/b/index.html");
  library::Id addBook(const std::string& name, const std::string& muluUrl, int downType = 0);
  std::vector<library::Chapter> chapters(library::Id book = 0);
};

// A site rule from UTF-8 field values (stored as GBK, as the pack holds them).
rules::SiteRule siteRule(const std::vector<std::string>& utf8Fields);

// Dev server options for a test: state in root, a free port, one book per
// site of `chapters` chapters.
inline devserver::DevServerOptions demoServerOptions(const TempDir& root, int chapters) {
  devserver::DevServerOptions options;
  options.root = root.path();
  options.port = 0;
  options.books = 1;
  options.chapters = chapters;
  return options;
}

inline std::string gbk(std::string_view utf8) { return text::utf8ToGbk(utf8); }

}  // namespace tml::test
