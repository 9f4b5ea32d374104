#include "download/download_install.h"

#include <QWidget>

#include "app/feature_shell.h"
#include "app/panes.h"
#include "download/download_controller.h"

namespace tml::gui {

DownloadController* installDownload(FeatureShell& shell, const Panes& panes) {
  return new DownloadController(shell, panes.bookshelf, panes.chapters, shell.window());
}

}  // namespace tml::gui
