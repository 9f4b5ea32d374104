/*
 * Builds the editing controller, which parents itself to the shell's window and registers its
 * commands there.
 */
#include "editing/editing_install.h"

#include "editing/editing_controller.h"

namespace tml::gui {

EditingController* installEditing(FeatureShell& shell, ChapterListController& chapters,
                                  BookshelfController& shelf, ChapterReader* reader) {
  return new EditingController(shell, chapters, shelf, reader);
}

}  // namespace tml::gui
