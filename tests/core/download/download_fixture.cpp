#include "download_fixture.h"

#include <gtest/gtest.h>

namespace tml::test {

LibraryFixture::LibraryFixture(const std::string& muluUrl) {
  std::string error;
  if (!library::createLibraryFile(paths.libraryFile(), &error)) ADD_FAILURE() << error;
  db = library::LibraryDb::open(paths.libraryFile(), &error);
  if (!db) {
    ADD_FAILURE() << error;
    return;
  }
  typeId = db->insertCategory("玄幻").value();
  bookId = addBook("星海行", muluUrl);
}

library::Id LibraryFixture::addBook(const std::string& name, const std::string& muluUrl, int downType) {
  library::Id id = db->insertBook(typeId, name, "某人", muluUrl).value();
  if (downType != 0) {
    EXPECT_TRUE(db->updateBook(id, typeId, name, "某人", muluUrl, downType));
  }
  return id;
}

std::vector<library::Chapter> LibraryFixture::chapters(library::Id book) {
  return db->shownChapters(book ? book : bookId, library::ChapterOrder::Paix).value();
}

rules::SiteRule siteRule(const std::vector<std::string>& utf8Fields) {
  rules::SiteRule rule;
  for (std::size_t i = 0; i < utf8Fields.size() && i < rule.s.size(); ++i) rule.s[i] = gbk(utf8Fields[i]);
  return rule;
}

}  // namespace tml::test
