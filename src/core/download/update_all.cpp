/*
 * Flattens the bookshelf into a list of root, category and book nodes, then steps through it one
 * book at a time. Only books with downType 0 are picked.
 */
#include "download/update_all.h"

#include "library/library_db.h"

namespace tml::download {

std::optional<std::vector<UpdateAllEntry>> shelfOrder(library::LibraryDb& db) {
  auto categories = db.categories();
  if (!categories) return std::nullopt;
  std::vector<UpdateAllEntry> nodes{{0, 0, 0}};
  for (const library::Category& c : *categories) {
    nodes.push_back({1, c.typeId, 0});
    auto books = db.booksOfCategory(c.typeId);
    // A failure to read any category's books discards the whole list rather than returning part of
    // the shelf.
    if (!books) return std::nullopt;
    for (const library::Book& b : *books) nodes.push_back({2, b.bookId, b.downType});
  }
  return nodes;
}

std::optional<std::size_t> nextUpdateAllIndex(const std::vector<UpdateAllEntry>& nodes,
                                              std::size_t downindex) {
  // The search starts after downindex, so the current book is never picked again.
  for (std::size_t i = downindex + 1; i < nodes.size(); ++i) {
    if (nodes[i].level == 2 && nodes[i].downType == 0) return i;
  }
  return std::nullopt;
}

}  // namespace tml::download
