#pragma once

#include <QIcon>

namespace tml::gui {

// The images of the bookshelf tree and the chapter lists, by the numbers the
// lists use: 0 the shelf root, 1 a category, 2 a book, 3 a book being
// updated, 4 an unread chapter, 5 a read chapter, 6 the rankings root, 7 a
// ranking group, 8 a ranking link and 9 the selected one. Drawn once, no
// image files.
const QIcon& listIcon(int number);

// The program's own icon (window, tray, message windows).
const QIcon& appIcon();
const QIcon& noticeIcon();
const QIcon& questionIcon();

}  // namespace tml::gui
