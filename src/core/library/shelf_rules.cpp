#include "library/shelf_rules.h"

#include "library/library_db.h"

namespace tml::library {

namespace {

std::string withCount(std::string_view name, std::int64_t n) {
  return std::string(name) + "(" + std::to_string(n) + ")";
}

int depth(ShelfPlaceKind kind) {
  switch (kind) {
    case ShelfPlaceKind::Root:
      return 0;
    case ShelfPlaceKind::Category:
      return 1;
    case ShelfPlaceKind::Book:
      return 2;
  }
  return 0;
}

}  // namespace

NodeCaption bookCaption(std::string_view bookName, std::int64_t unreadCount) {
  if (unreadCount != 0) return {withCount(bookName, unreadCount), true};
  return {std::string(bookName), false};
}

NodeCaption bookCaptionAfterReadChange(std::string_view bookName, std::int64_t unreadCount) {
  return {withCount(bookName, unreadCount), unreadCount > 0};
}

bool shelfDropAllowed(const ShelfPlace& s, const ShelfPlace& t) {
  if (s.kind == ShelfPlaceKind::Root || t.kind == ShelfPlaceKind::Root) return false;
  if (s.kind == t.kind && s.id == t.id) return false;
  if (s.kind == ShelfPlaceKind::Book && t.kind == ShelfPlaceKind::Category && s.categoryId == t.id)
    return false;
  return depth(s.kind) >= depth(t.kind);
}

ShelfMove booktreemove(LibraryDb& db, const ShelfPlace& s, const ShelfPlace& t) {
  if (s.kind == ShelfPlaceKind::Category && t.kind == ShelfPlaceKind::Category) {
    return db.moveCategory(s.id, t.id) ? ShelfMove::CategoryBeforeCategory : ShelfMove::None;
  }
  if (s.kind == ShelfPlaceKind::Book && t.kind == ShelfPlaceKind::Book) {
    return db.moveBook(s.id, t.id) ? ShelfMove::BookBeforeBook : ShelfMove::None;
  }
  if (s.kind == ShelfPlaceKind::Book && t.kind == ShelfPlaceKind::Category) {
    return db.moveBookToCategory(s.id, t.id) ? ShelfMove::BookIntoCategory : ShelfMove::None;
  }
  return ShelfMove::None;
}

}  // namespace tml::library
