/*
 * Creates the single add-book dialog as a child of the main window and registers it with the
 * shell. It then connects every request that opens the dialog: the bookshelf's add and properties
 * signals, and the reader's add-book request when a reader exists. Finally it enables the four
 * book commands.
 */
#include "search/add_book_install.h"

#include <QAction>

#include "app/feature_shell.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "reader/chapter_reader.h"
#include "search/add_book_dialog.h"

namespace tml::gui {

AddBookDialog* installAddBook(FeatureShell& shell, BookshelfController* bookshelf,
                              ChapterReader* chapterReader) {
  // The bookshelf pointer is dereferenced without a check, so callers must pass a non-null
  // bookshelf.
  auto* dialog = new AddBookDialog(shell, *bookshelf);
  shell.registerDialog(DialogSlot::AddBook, dialog);

  // A request from the bookshelf brings only a category, so the dialog opens with empty texts and
  // exact search off.
  QObject::connect(bookshelf, &BookshelfController::addBookRequested, dialog,
                   [dialog](const QString& category) {
                     dialog->newbook(QString(), QString(), ExactSearch::Off, QString(), category);
                   });
  QObject::connect(bookshelf, &BookshelfController::propertiesRequested, dialog,
                   [dialog](ShelfNode* node) { dialog->openProperties(node); });
  // Without a reader, pages have no add-book route, and only the bookshelf paths remain.
  if (chapterReader) {
    QObject::connect(
        chapterReader, &ChapterReader::addBookRequested, dialog, [dialog](const reader::AddBookRequest& r) {
          auto q = [](const std::string& s) { return QString::fromStdString(s); };
          // The request's std::string fields are converted to QString, and its boolean picks the
          // ExactSearch value.
          dialog->newbook(q(r.bookName), q(r.authorName), r.exactSearch ? ExactSearch::On : ExactSearch::Off,
                          q(r.bookUrl), q(r.category));
        });
  }

  // The commands' work is the bookshelf's; they only wait for the dialog.
  for (Command c :
       {Command::newBook, Command::newBookBar, Command::bookProperties, Command::bookPropertiesBar})
    shell.command(c)->setEnabled(true);
  return dialog;
}

}  // namespace tml::gui
