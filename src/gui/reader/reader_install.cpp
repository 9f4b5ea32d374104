#include "reader/reader_install.h"

#include "reader/chapter_reader.h"
#include "reader/download_controller.h"

namespace tml::gui {

ReaderFeatures installReader(MainWindow& window) {
  ReaderFeatures f;
  f.reader = new ChapterReader(window);
  f.downloads = new DownloadController(window);
  return f;
}

}  // namespace tml::gui
