#include "app/features.h"

#include "app/main_window.h"
#include "options/options_install.h"
#include "reader/reader_install.h"
#include "search/add_book_install.h"
#include "skins/skins_install.h"

namespace tml::gui {

void installFeatures(MainWindow& window) {
  // One line per feature, in the order their start-up steps must run.
  const ReaderFeatures reader = installReader(window);
  installAddBook(window, reader.reader);
  installOptions(window);
  installSkins(window);
}

}  // namespace tml::gui
