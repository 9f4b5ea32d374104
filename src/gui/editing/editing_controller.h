#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "editing/text_convert.h"
#include "library/library_types.h"

namespace tml::gui {

class BackgroundJob;
class BookmarkMenus;
class BookshelfController;
class ChapterAttributesDialog;
class ChapterEditorWindow;
class ChapterListController;
class ChapterReader;
class ChapterView;
class FeatureShell;
class TemplateEditorWindow;
struct ShelfNode;

// The chapter menu's "编辑", "添加章节", "导入本地文件" and "编码", the e-book
// export and the reading template editor: finds what a command works on in
// the lists, opens the windows and runs the long jobs off the window's
// thread. The work itself is the editing and reader cores'.
class EditingController : public QObject {
  Q_OBJECT
 public:
  // reader may be null (the chapter view is then not refreshed).
  EditingController(FeatureShell& shell, ChapterListController& chapters, BookshelfController& shelf,
                    ChapterReader* reader);

  void openTemplateEditor();
  void editChapter();
  void chapterAttributes();
  void newChapter(bool insert);
  void importFile();
  // importFile after the dialog: imports path into the open book.
  void filetozj(const QString& path);
  void makeebook(ShelfNode* node);
  // makeebook after the dialogs: writes the e-book of bookId to target.
  void exportTo(library::Id bookId, const QString& target, bool epub);
  void bianma(editing::Bianma mode);

  TemplateEditorWindow* templateEditor() const { return m_template; }
  ChapterEditorWindow* chapterEditor() const { return m_editor; }
  ChapterAttributesDialog* attributesDialog() const { return m_attributes; }
  BookmarkMenus* bookmarkMenus() const { return m_menus; }
  BackgroundJob* job() const { return m_job; }

 private:
  struct Target {
    library::Id bookId = 0;
    ChapterView* list = nullptr;
    int row = -1;
  };
  // The chapter a command acts on: the latest-updates list in its pane, the
  // open book's chapter list everywhere else.
  std::optional<Target> target() const;
  void showCurrentChapter();

  FeatureShell& m_shell;
  ChapterListController& m_chapters;
  BookshelfController& m_shelf;
  ChapterReader* m_reader;
  TemplateEditorWindow* m_template;
  ChapterEditorWindow* m_editor;
  ChapterAttributesDialog* m_attributes;
  BookmarkMenus* m_menus;
  BackgroundJob* m_job;
};

}  // namespace tml::gui
