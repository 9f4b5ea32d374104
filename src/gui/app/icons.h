#pragma once

#include <QIcon>

namespace tml::gui {

// The images of the bookshelf tree and the chapter lists. Drawn once, no
// image files.
enum class ListIcon {
  Shelf,
  Category,
  Book,
  BookUpdating,
  Unread,
  Read,
  RankingRoot,
  RankingGroup,
  RankingLink,
  RankingLinkSelected
};
const QIcon& listIcon(ListIcon icon);

// The program's own icon (window, tray, message windows).
const QIcon& appIcon();
const QIcon& noticeIcon();
const QIcon& questionIcon();

}  // namespace tml::gui
