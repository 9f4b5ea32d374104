#pragma once

namespace tml::gui {

class AddBookDialog;
class BookshelfController;
class ChapterReader;
class FeatureShell;

// Adds the add-book dialog to the main window (owned by it) and opens it from
// every place that adds a book or shows a book's properties: the "新增小说"
// commands, "小说属性" and, when the reader is there, the pages' addbook
// command (the quick-search box is wired by installSearch).
AddBookDialog* installAddBook(FeatureShell& shell, BookshelfController* bookshelf,
                              ChapterReader* chapterReader);

}  // namespace tml::gui
