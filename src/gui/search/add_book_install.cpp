#include "search/add_book_install.h"

#include <QAction>

#include "app/main_window.h"
#include "library/bookshelf_controller.h"
#include "reader/chapter_reader.h"
#include "search/add_book_dialog.h"

namespace tml::gui {

AddBookDialog* installAddBook(MainWindow& window, ChapterReader* chapterReader) {
  auto* dialog = new AddBookDialog(window);
  window.registerDialog(DialogSlot::AddBook, dialog);

  BookshelfController* shelf = window.bookshelf();
  shelf->openAddBook = [dialog](const QString& category) {
    dialog->newbook(QString(), QString(), QString(), QString(), category);
  };
  shelf->openBookProperties = [dialog](ShelfNode* node) { dialog->openProperties(node); };
  if (chapterReader) {
    chapterReader->openAddBook = [dialog](const reader::AddBookRequest& r) {
      auto q = [](const std::string& s) { return QString::fromStdString(s); };
      dialog->newbook(q(r.bookName), q(r.authorName), r.exactSearch ? QStringLiteral("1") : QString(),
                      q(r.bookUrl), q(r.category));
    };
  }

  // The commands' work is the bookshelf's; they only wait for the dialog.
  for (const char* id : {"newBook", "newBookBar", "bookProperties", "bookPropertiesBar"})
    if (QAction* a = window.command(QString::fromLatin1(id))) a->setEnabled(true);
  return dialog;
}

}  // namespace tml::gui
