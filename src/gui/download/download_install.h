#pragma once

namespace tml::gui {

class DownloadController;
class FeatureShell;
struct Panes;

// Adds the download worker to the main window (owned by it): the update
// commands, update all, the chapter commands that read a website again and
// the download of a book just added.
DownloadController* installDownload(FeatureShell& shell, const Panes& panes);

}  // namespace tml::gui
