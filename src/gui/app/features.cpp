#include "app/features.h"

#include "app/main_window.h"

namespace tml::gui {

void installFeatures(MainWindow& window) {
  // One line per feature, in the order their start-up steps must run.
  (void)window;
}

}  // namespace tml::gui
