#pragma once

#include <optional>
#include <string>

#include "library/library_types.h"

namespace tml::library {

class LibraryDb;

struct NewBook {
  std::string bookName;
  std::string authorName;
  std::string muluUrl;
  std::string typeName;  // the category's name
  DownType downType = DownType::updated;
};

enum class AddBookOutcome {
  added,
  duplicate,        // a book with the same name, author and address is already there
  noCategory,       // the category does not exist and was not to be made
  missingName,      // the name is empty once trimmed
  missingCategory,  // the category's name is empty once trimmed
  badAddress,       // the address does not begin with http:// or https:// once trimmed
  failed,           // a statement failed; LibraryDb::lastError says why
};

struct AddBookResult {
  AddBookOutcome outcome = AddBookOutcome::failed;
  Id bookId = 0;                 // the new book's id when added
  Id typeId = 0;                 // its category when added
  bool categoryCreated = false;  // the category was appended for it
};

enum class CategoryPolicy {
  existingOnly,  // a book goes only into a category the shelf already has
  create,        // a missing category is appended first
};

enum class DuplicateCheck {
  allow,  // add even when the same book is there (the add-book dialog)
  refuse, // a book with the same name, author and address is not added again
};

// What is wrong with the input before the library is asked: the name, the
// category and the address, each trimmed, must not be empty, and the address
// must be a web address (the author may stay empty). Nothing when it is fine.
std::optional<AddBookOutcome> newBookProblem(const NewBook& book);

// Adds one book to the library (not downloaded). The texts are stored
// trimmed; the category is found by its name without regard to ASCII case.
// Every path that adds a book (the add-book dialog, the command line, books
// from the network shelf) goes through here, so the checks are one.
AddBookResult addBook(LibraryDb& db, const NewBook& book, CategoryPolicy policy,
                      DuplicateCheck duplicates = DuplicateCheck::refuse);

}  // namespace tml::library
