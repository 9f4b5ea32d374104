#pragma once

namespace tml::gui {

class ChapterReader;
class DownloadController;
class MainWindow;

struct ReaderFeatures {
  ChapterReader* reader = nullptr;
  DownloadController* downloads = nullptr;
};

// Adds the chapter view and the download worker to the main window (both are
// owned by it) and wires their commands.
ReaderFeatures installReader(MainWindow& window);

}  // namespace tml::gui
