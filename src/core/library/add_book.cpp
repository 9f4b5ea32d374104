#include "library/add_book.h"

#include "library/library_db.h"
#include "text/printable.h"
#include "text/web_address.h"

namespace tml::library {

namespace {

NewBook trimmed(const NewBook& book) {
  return {std::string(text::trimBlank(book.bookName)), std::string(text::trimBlank(book.authorName)),
          std::string(text::trimBlank(book.muluUrl)), std::string(text::trimBlank(book.typeName)), book.downType};
}

}  // namespace

std::optional<AddBookOutcome> newBookProblem(const NewBook& book) {
  if (text::trimBlank(book.bookName).empty()) return AddBookOutcome::missingName;
  if (text::trimBlank(book.typeName).empty()) return AddBookOutcome::missingCategory;
  if (!text::hasWebScheme(text::trimBlank(book.muluUrl))) return AddBookOutcome::badAddress;
  return std::nullopt;
}

AddBookResult addBook(LibraryDb& db, const NewBook& input, CategoryPolicy policy, DuplicateCheck duplicates) {
  if (auto problem = newBookProblem(input)) return {*problem};
  const NewBook book = trimmed(input);
  if (duplicates == DuplicateCheck::refuse) {
    auto exists = db.bookExists(book.bookName, book.authorName, book.muluUrl);
    if (!exists) return {};
    if (*exists) return {AddBookOutcome::duplicate};
  }
  auto typeId = db.categoryIdByName(book.typeName);
  if (!typeId) return {};
  AddBookResult result;
  result.typeId = typeId->value_or(0);
  if (!*typeId) {
    if (policy == CategoryPolicy::existingOnly) return {AddBookOutcome::noCategory};
    auto created = db.insertCategory(book.typeName);
    if (!created) return {};
    result.typeId = *created;
    result.categoryCreated = true;
  }
  auto bookId = db.insertBook(result.typeId, book.bookName, book.authorName, book.muluUrl, book.downType);
  if (!bookId) return {};
  result.outcome = AddBookOutcome::added;
  result.bookId = *bookId;
  return result;
}

}  // namespace tml::library
