#include "library/shelf_rules.h"

#include "library/library_db.h"

namespace tml::library {

namespace {

std::string withCount(std::string_view name, std::int64_t n) {
  return std::string(name) + "(" + std::to_string(n) + ")";
}

int depth(ShelfNodeKind kind) {
  switch (kind) {
    case ShelfNodeKind::Root:
      return 0;
    case ShelfNodeKind::Category:
      return 1;
    case ShelfNodeKind::Book:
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

bool shelfDropAllowed(const ShelfNode& s, const ShelfNode& t) {
  if (s.kind == ShelfNodeKind::Root || t.kind == ShelfNodeKind::Root) return false;
  if (s.kind == t.kind && s.id == t.id) return false;
  if (s.kind == ShelfNodeKind::Book && t.kind == ShelfNodeKind::Category && s.categoryId == t.id)
    return false;
  return depth(s.kind) >= depth(t.kind);
}

ShelfMove booktreemove(LibraryDb& db, const ShelfNode& s, const ShelfNode& t) {
  if (s.kind == ShelfNodeKind::Category && t.kind == ShelfNodeKind::Category) {
    return db.moveCategory(s.id, t.id) ? ShelfMove::CategoryBeforeCategory : ShelfMove::None;
  }
  if (s.kind == ShelfNodeKind::Book && t.kind == ShelfNodeKind::Book) {
    return db.moveBook(s.id, t.id) ? ShelfMove::BookBeforeBook : ShelfMove::None;
  }
  if (s.kind == ShelfNodeKind::Book && t.kind == ShelfNodeKind::Category) {
    return db.moveBookToCategory(s.id, t.id) ? ShelfMove::BookIntoCategory : ShelfMove::None;
  }
  return ShelfMove::None;
}

}  // namespace tml::library
