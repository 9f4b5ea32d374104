#pragma once

#include <string>

namespace tml::app {

// How a book node looks for an unread count.
struct NodeLook {
  std::string text;
  bool bold = false;
};

// redrawbook and the tree drawing: name + "(n)" in bold when n > 0, else the
// plain name.
NodeLook bookLook(const std::string& name, int unread);

// After a single chapter changed its read state (zjrschangeview) the count is
// shown also when it reaches 0, and bold only while it is above 0.
NodeLook bookLookAfterReadChange(const std::string& name, int unread);

// Depths in the bookshelf tree: 0 the root, 1 a category, 2 a book.
struct DropCandidate {
  int draggedDepth = 0;
  int targetDepth = 0;
  bool targetIsDragged = false;
  bool targetIsParentOfDragged = false;
};

// A drag starts on a category or a book.
bool canStartDrag(int depth);

// A drop on T is allowed when T is a category or a book, not S itself, not
// S's parent, and not deeper than S (a category never lands on a book).
bool canDrop(const DropCandidate& c);

}  // namespace tml::app
