#pragma once

namespace tml::gui {

class BookshelfController;
class ChapterListController;
class ChapterReader;
class EditingController;
class FeatureShell;

// Adds chapter editing, import, e-book export, the conversions, the reading
// template editor, bookmarks and filters to the main window. The reader, when
// given, shows the chapter again after an edit or a conversion.
EditingController* installEditing(FeatureShell& shell, ChapterListController& chapters,
                                  BookshelfController& shelf, ChapterReader* reader);

}  // namespace tml::gui
