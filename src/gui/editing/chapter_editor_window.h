#pragma once

#include <QDialog>

#include "editing/chapter_editor.h"
#include "library/library_types.h"

class QPlainTextEdit;
class QToolBar;

namespace tml::gui {

class FeatureShell;
class FindReplaceDialog;

// "编辑章节": one chapter's text file in a plain text area with clipboard,
// undo and find and replace, saved back with its character count. Saving
// and searching are the editing core's.
class ChapterEditorWindow : public QDialog {
  Q_OBJECT
 public:
  struct Target {
    library::Id bookId = 0;
    library::Id zhangjieId = 0;
    bool storing = false;  // the pane in front stores the count in the library
  };

  ChapterEditorWindow(FeatureShell& shell, QWidget* parent = nullptr);

  // Loads the target's text and shows the editor modally.
  int open(const Target& target);

  // "重置刷新", "保存", "后退"/"前进" (one step of undo, a second takes it back).
  void reload();
  void save();
  void undoStep();
  // The find-and-replace window's three actions.
  void findNext();
  void replace();
  void replaceAll();

  QPlainTextEdit* textArea() const { return m_text; }
  FindReplaceDialog* findDialog() const { return m_find; }
  QToolBar* toolBar() const { return m_bar; }

 Q_SIGNALS:
  // The file was written; the count was stored when result.countStored.
  void saved(const tml::gui::ChapterEditorWindow::Target& target, const tml::editing::EditorSave& result);

 private:
  FeatureShell& m_shell;
  Target m_target;
  QPlainTextEdit* m_text;
  QToolBar* m_bar;
  FindReplaceDialog* m_find;
  bool m_undone = false;
};

}  // namespace tml::gui
