#include "library/add_book.h"

#include "library/library_db.h"

namespace tml::library {

AddBookResult addBook(LibraryDb& db, const NewBook& book, CategoryPolicy policy) {
  auto exists = db.bookExists(book.bookName, book.authorName, book.muluUrl);
  if (!exists) return {};
  if (*exists) return {AddBookOutcome::duplicate, 0};
  auto typeId = db.categoryIdByName(book.typeName);
  if (!typeId) return {};
  Id type = typeId->value_or(0);
  if (!*typeId) {
    if (policy == CategoryPolicy::existingOnly) return {AddBookOutcome::noCategory, 0};
    auto created = db.insertCategory(book.typeName);
    if (!created) return {};
    type = *created;
  }
  auto bookId = db.insertBook(type, book.bookName, book.authorName, book.muluUrl);
  if (!bookId) return {};
  return {AddBookOutcome::added, *bookId};
}

}  // namespace tml::library
