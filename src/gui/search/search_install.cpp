/*
 * Creates the search-rule editor, registers it and binds the search-configuration command to it.
 * When an add-book dialog exists, it also gets the editor and the quick-search command.
 */
#include "search/search_install.h"

#include "app/feature_shell.h"
#include "search/add_book_dialog.h"
#include "search/search_set_dialog.h"

namespace tml::gui {

SearchSetDialog* installSearch(FeatureShell& shell, AddBookDialog* addBook) {
  auto* editor = new SearchSetDialog(shell);
  shell.registerDialog(DialogSlot::SearchRules, editor);
  shell.provide(Command::searchConfig, editor, [editor] { editor->showModal(); });
  if (addBook) {
    addBook->setRuleEditor(editor);
    // shell is captured by reference and read at each trigger. An empty search box leaves the
    // dialog closed.
    shell.provide(Command::quickSearch, addBook, [&shell, addBook] {
      const QString key = shell.searchKey();
      if (!key.isEmpty()) addBook->newbook(key, QString(), ExactSearch::Off, QString(), QString());
    });
  }
  return editor;
}

}  // namespace tml::gui
