#include "app/features.h"

#include "app/main_window.h"
#include "download/download_install.h"
#include "reader/reader_install.h"
#include "search/add_book_install.h"

namespace tml::gui {

void installFeatures(MainWindow& window) {
  const Panes& panes = window.panes();
  // One line per feature, in the order their start-up steps must run.
  const ReaderFeatures reader = installReader(window, panes);
  installDownload(window, panes);
  installAddBook(window, panes.bookshelf, reader.reader);
}

}  // namespace tml::gui
