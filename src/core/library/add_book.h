#pragma once

#include <string>

#include "library/library_types.h"

namespace tml::library {

class LibraryDb;

struct NewBook {
  std::string bookName;
  std::string authorName;
  std::string muluUrl;
  std::string typeName;  // the category's name
};

enum class AddBookOutcome {
  added,
  duplicate,   // a book with the same name, author and address is already there
  noCategory,  // the category does not exist and was not to be made
  failed,      // a statement failed; LibraryDb::lastError says why
};

struct AddBookResult {
  AddBookOutcome outcome = AddBookOutcome::failed;
  Id bookId = 0;  // the new book's id when added
};

enum class CategoryPolicy {
  existingOnly,  // a book goes only into a category the shelf already has
  create,        // a missing category is appended first
};

// Adds one book to the library (downtype 0, not downloaded) unless it is
// already there. Every path that adds a known book (the command line, books
// from the network shelf) goes through here, so the duplicate rule is one.
AddBookResult addBook(LibraryDb& db, const NewBook& book, CategoryPolicy policy);

}  // namespace tml::library
