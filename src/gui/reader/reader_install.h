#pragma once

namespace tml::gui {

class ChapterReader;
class FeatureShell;
struct Panes;

struct ReaderFeatures {
  ChapterReader* reader = nullptr;
};

// Adds the chapter view to the main window (owned by it) and wires its commands.
ReaderFeatures installReader(FeatureShell& shell, const Panes& panes);

}  // namespace tml::gui
