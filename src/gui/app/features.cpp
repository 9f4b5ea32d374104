#include "app/features.h"

#include "app/main_window.h"
#include "reader/reader_install.h"
#include "search/add_book_install.h"
#include "search/search_install.h"

namespace tml::gui {

void installFeatures(MainWindow& window) {
  // One line per feature, in the order their start-up steps must run.
  const ReaderFeatures reader = installReader(window);
  installSearch(window, installAddBook(window, reader.reader));
}

}  // namespace tml::gui
