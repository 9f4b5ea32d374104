/*
 * Decides how bookshelf tree nodes are labelled for an unread count and which drags may start and
 * where they may drop.
 */
#include "app/shelf_rules.h"

namespace tml::app {

NodeLook bookLook(const std::string& name, int unread) {
  // A negative count is also shown in parentheses, but never bold.
  if (unread != 0) return {name + "(" + std::to_string(unread) + ")", unread > 0};
  return {name, false};
}

NodeLook bookLookAfterReadChange(const std::string& name, int unread) {
  return {name + "(" + std::to_string(unread) + ")", unread > 0};
}

bool canStartDrag(int depth) { return depth == 1 || depth == 2; }

bool canDrop(const DropCandidate& c) {
  if (c.targetDepth != 1 && c.targetDepth != 2) return false;
  if (!canStartDrag(c.draggedDepth)) return false;
  if (c.targetIsDragged || c.targetIsParentOfDragged) return false;
  // A book may drop on a category or a book, a category only on another category: dragging depth 1
  // onto depth 2 is refused.
  return c.draggedDepth >= c.targetDepth;
}

}  // namespace tml::app
