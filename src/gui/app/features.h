#pragma once

namespace tml::gui {

class MainWindow;

// Wires the features that live outside the main window's own files (reader,
// downloads, search, speech...) into a newly built main window. A feature
// gets the window as its FeatureShell and, when it works with them, the
// panes (window.panes()) or other features' objects; each adds its
// commands' work, its dialogs (registerDialog) and its start-up steps
// (startupSequence, run in the order added, after loading the site rules).
// Called once at the end of the main window's construction.
void installFeatures(MainWindow& window);

}  // namespace tml::gui
