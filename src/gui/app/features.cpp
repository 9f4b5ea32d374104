#include "app/features.h"

#include "app/main_window.h"
#include "reader/reader_install.h"

namespace tml::gui {

void installFeatures(MainWindow& window) {
  // One line per feature, in the order their start-up steps must run.
  installReader(window);
}

}  // namespace tml::gui
