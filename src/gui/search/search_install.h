#pragma once

namespace tml::gui {

class AddBookDialog;
class FeatureShell;
class SearchSetDialog;

// Book search in the main window: the search-rule editor "搜索配置" (the
// menu commands and the add-book dialog's button) and the title row's quick
// search, which opens the add-book dialog searching for the box's text.
// Returns the editor, whose "上传" and "下载" wait for the account
// (SearchSetDialog::setAccount).
SearchSetDialog* installSearch(FeatureShell& shell, AddBookDialog* addBook);

}  // namespace tml::gui
