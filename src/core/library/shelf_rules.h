#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/library_types.h"

namespace tml::library {

class LibraryDb;

// How a book's node on the bookshelf reads.
struct NodeCaption {
  std::string text;
  bool bold = false;
};

// redrawbook and the tree drawing: the name, or name + "(" + n + ")" while
// n is not 0. A node that shows a count is drawn bold, so a count that has
// drifted below 0 is bold too.
NodeCaption bookCaption(std::string_view bookName, std::int64_t unreadCount);

// After one chapter's read state changed (zjrschangeview) the count stays
// visible even at 0: name + "(" + n + ")", bold only while n > 0.
NodeCaption bookCaptionAfterReadChange(std::string_view bookName, std::int64_t unreadCount);

enum class ShelfPlaceKind { Root, Category, Book };

// A node of the bookshelf tree as drag and drop sees it.
struct ShelfPlace {
  ShelfPlaceKind kind = ShelfPlaceKind::Root;
  Id id = 0;          // typeid or bookid; unused for the root
  Id categoryId = 0;  // a book's category
};

// Whether dragging s onto t may drop: s and t are categories or books (the
// root is never dragged nor a target), t is not s and not s's own category,
// and s is not shallower than t (a category cannot land on a book).
bool shelfDropAllowed(const ShelfPlace& s, const ShelfPlace& t);

enum class ShelfMove {
  None,
  CategoryBeforeCategory,  // s's node goes just before t
  BookBeforeBook,          // s's node goes just before t, in t's category
  BookIntoCategory,        // s's node becomes t's last child
};

// booktreemove: stores the move of s onto t and says where the node goes.
// Returns None when the pairing moves nothing or a statement failed (the
// tree then stays as it is).
ShelfMove booktreemove(LibraryDb& db, const ShelfPlace& s, const ShelfPlace& t);

}  // namespace tml::library
