/*
 * Creates the chapter reader as a child of the main window, so the window owns it, and returns it
 * in a ReaderFeatures record.
 */
#include "reader/reader_install.h"

#include <QWidget>

#include "app/feature_shell.h"
#include "app/panes.h"
#include "reader/chapter_reader.h"

namespace tml::gui {

ReaderFeatures installReader(FeatureShell& shell, const Panes& panes) {
  ReaderFeatures f;
  f.reader = new ChapterReader(shell, panes, shell.window());
  return f;
}

}  // namespace tml::gui
