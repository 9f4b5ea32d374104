/*
 * Turns the shell's editing commands into work on the chapter lists, the open book or the shelf
 * selection. Each command first works out its book and chapter from the active pane, then opens
 * one of the modal windows made in the constructor or starts a job on the shared BackgroundJob.
 * Results come back through the windows' saved signals and the jobs' completion functions, which
 * patch the matching row in the chapter model and emit chaptersChanged for the book. Only one job
 * runs at a time: import and conversion return at once while one is running.
 */
#include "editing/editing_controller.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <filesystem>
#include <map>

#include "app/feature_shell.h"
#include "app/pane_rules.h"
#include "editing/background_job.h"
#include "editing/bookmark_menus.h"
#include "editing/chapter_attributes_dialog.h"
#include "editing/chapter_editor_window.h"
#include "editing/ebook_epub.h"
#include "editing/ebook_txt.h"
#include "editing/import_file.h"
#include "editing/template_editor_window.h"
#include "fs/app_paths.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "library/library_db.h"
#include "reader/chapter_reader.h"

namespace tml::gui {

namespace {

// Uses the view's explicit size, so the text needs no terminating null.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Converts through the UTF-8 std::string that toStdString gives.
std::filesystem::path localPath(const QString& file) { return std::filesystem::path(file.toStdString()); }

// The file dialogs are Qt's own, so that they look the same everywhere and
// speak Chinese in the parts the program labels itself.
void prepareFileDialog(QFileDialog& dialog, const QString& objectName, bool save) {
  // The object name lets a dialog be found by name among the window's children.
  dialog.setObjectName(objectName);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setDirectory(QDir::homePath());
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围："));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名："));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
  dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("保存") : QStringLiteral("打开"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
}

}  // namespace

// The controller is parented to the main window, as are the three dialogs and the job, so all of
// them live as long as the window does.
EditingController::EditingController(FeatureShell& shell, ChapterListController& chapters,
                                     BookshelfController& shelf, ChapterReader* reader)
    : QObject(shell.window()), m_shell(shell), m_chapters(chapters), m_shelf(shelf), m_reader(reader) {
  QWidget* window = shell.window();
  m_template = new TemplateEditorWindow(shell.paths(), window);
  m_editor = new ChapterEditorWindow(shell, window);
  m_attributes = new ChapterAttributesDialog(shell, window);
  m_menus = new BookmarkMenus(shell, chapters);
  m_job = new BackgroundJob(window);
  // Registering the dialogs in their slots lets the shell reach them without going through this
  // controller.
  shell.registerDialog(DialogSlot::ReadTemplate, m_template);
  shell.registerDialog(DialogSlot::ChapterEditor, m_editor);
  shell.registerDialog(DialogSlot::ChapterAttributes, m_attributes);

  shell.provide(Command::readTemplate, this, [this] { openTemplateEditor(); });
  shell.provide(Command::editChapter, this, [this] { editChapter(); });
  shell.provide(Command::chapterAttributes, this, [this] { chapterAttributes(); });
  shell.provide(Command::newChapter, this, [this] { newChapter(false); });
  shell.provide(Command::insertChapter, this, [this] { newChapter(true); });
  shell.provide(Command::importFile, this, [this] { importFile(); });
  shell.provide(Command::makeEbook, this, [this] { makeebook(m_shelf.selectedNode()); });
  // The toolbar's e-book button acts on the shelf selection in the shelf pane and on the open book
  // in the reading pane; in any other pane it does nothing.
  shell.provide(Command::makeEbookBar, this, [this] {
    switch (m_shell.activepane()) {
      case app::ShelfPane:
        makeebook(m_shelf.selectedNode());
        break;
      case app::ReadingPane:
        makeebook(m_shell.currentBook().node);
        break;
      default:
        break;
    }
  });
  shell.provide(Command::toTraditional, this, [this] { bianma(editing::Bianma::ToTraditional); });
  shell.provide(Command::toSimplified, this, [this] { bianma(editing::Bianma::ToSimplified); });
  shell.provide(Command::unicodeToHan, this, [this] { bianma(editing::Bianma::FromCharRefs); });

  // Whenever the editor closes, saved or not, the reader shows the current chapter again.
  connect(m_editor, &QDialog::finished, this, [this] { showCurrentChapter(); });
  // Only a save whose count reached the library changes the lists. The row is looked up in the
  // list of the pane that is active now; if the chapter is not in it, only the model update is
  // skipped and chaptersChanged is still emitted.
  connect(m_editor, &ChapterEditorWindow::saved, this,
          [this](const ChapterEditorWindow::Target& t, const editing::EditorSave& result) {
            if (!result.countStored) return;
            const bool latest = m_shell.activepane() == app::LatestPane;
            ChapterModel* model = latest ? m_chapters.latestModel() : m_chapters.muluModel();
            const int row = latest ? m_chapters.getnzjTListItem(t.bookId, t.zhangjieId)
                                   : m_chapters.getzjTListItem(t.zhangjieId);
            if (row >= 0) {
              library::Chapter c = model->row(row).chapter;
              c.zishutongji = result.count;
              model->setChapter(row, c);
            }
            Q_EMIT m_shell.events().chaptersChanged(t.bookId);
          });
  connect(m_attributes, &ChapterAttributesDialog::saved, this,
          [this](const ChapterAttributesDialog::Request& r, const editing::AttributesResult& result) {
            // A dialog that did not store anything leaves the lists alone.
            if (!r.storing) return;
            // A modified chapter keeps its row; only its name, volume name and address are
            // replaced.
            if (r.mode == editing::AttributesMode::Modify) {
              const bool latest = m_shell.activepane() == app::LatestPane;
              ChapterModel* model = latest ? m_chapters.latestModel() : m_chapters.muluModel();
              const int row = latest ? m_chapters.getnzjTListItem(r.bookId, *r.target)
                                     : m_chapters.getzjTListItem(*r.target);
              if (row >= 0) {
                library::Chapter c = model->row(row).chapter;
                c.zhangjieName = r.fields.zhangjieName;
                c.fenjuanName = r.fields.fenjuanName;
                c.zhangjieUrl = r.fields.zhangjieUrl;
                model->setChapter(row, c);
              }
            } else if (result.added && m_shell.currentBook().id == r.bookId) {
              ChapterModel* model = m_chapters.muluModel();
              const int before = result.moved ? m_chapters.getzjTListItem(*r.target) : -1;
              model->insertCopy(before >= 0 ? before : model->size(), ChapterModel::Row{*result.added, {}});
            }
            Q_EMIT m_shell.events().chaptersChanged(r.bookId);
          });
}

// Returns nothing when the list has no selection or no book can be found for the row.
std::optional<EditingController::Target> EditingController::target() const {
  const bool latest = m_shell.activepane() == app::LatestPane;
  ChapterView* list = latest ? m_chapters.newdlv() : m_chapters.mululv();
  const int row = list->selectedRow();
  if (row < 0) return std::nullopt;
  // The latest-updates list mixes books, so its rows carry their own book; the chapter list always
  // belongs to the open book, whose id is 0 when none is open.
  const library::Id bookId =
      latest ? list->chapterModel()->row(row).chapter.bookId : m_shell.currentBook().id;
  if (bookId == 0) return std::nullopt;
  return Target{bookId, list, row};
}

void EditingController::showCurrentChapter() {
  if (m_reader) m_reader->zjview();
}

void EditingController::openTemplateEditor() { m_template->exec(); }

void EditingController::editChapter() {
  const auto t = target();
  if (!t) return;
  ChapterEditorWindow::Target e;
  e.bookId = t->bookId;
  e.zhangjieId = t->list->chapterModel()->row(t->row).chapter.zhangjieId;
  // Whether the count is stored in the library depends on the pane active when the editor opens.
  e.storing = editing::editsLibrary(m_shell.activepane());
  m_editor->open(e);
}

void EditingController::chapterAttributes() {
  const auto t = target();
  if (!t) return;
  const library::Chapter& c = t->list->chapterModel()->row(t->row).chapter;
  ChapterAttributesDialog::Request r;
  r.mode = editing::AttributesMode::Modify;
  r.bookId = t->bookId;
  r.target = c.zhangjieId;
  r.fields = {c.zhangjieName, c.fenjuanName, c.zhangjieUrl};
  r.storing = editing::editsLibrary(m_shell.activepane());
  m_attributes->open(r);
}

void EditingController::newChapter(bool insert) {
  // Adding needs no selection; inserting needs one in the open book's chapter list, because its
  // chapter is the place the new one goes.
  const CurrentBook& book = m_shell.currentBook();
  ChapterAttributesDialog::Request r;
  r.mode = insert ? editing::AttributesMode::Insert : editing::AttributesMode::Add;
  r.bookId = book.id;
  if (insert) {
    const int row = m_chapters.mululv()->selectedRow();
    if (row < 0) return;
    r.target = m_chapters.muluModel()->row(row).chapter.zhangjieId;
  }
  // New chapters belong to the open book; without one there is nowhere to
  // put them.
  r.storing = editing::editsLibrary(m_shell.activepane()) && book.isOpen();
  m_attributes->open(r);
}

void EditingController::importFile() {
  // Imports go into the open book only, so without one the dialog is not shown.
  if (!m_shell.currentBook().isOpen()) return;
  QFileDialog dialog(m_shell.window(), QStringLiteral("导入本地文件"));
  prepareFileDialog(dialog, QStringLiteral("importDialog"), false);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("TXT文件(*.txt)"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  filetozj(dialog.selectedFiles().first());
}

void EditingController::filetozj(const QString& path) {
  const library::Id bookId = m_shell.currentBook().id;
  // A second request while a job is running is dropped without a message.
  if (!bookId || m_job->running()) return;
  // The imported chapter passes from the work function to the completion function through this
  // shared slot; it stays empty when the library cannot be opened or nothing was imported.
  auto added = std::make_shared<std::optional<library::Chapter>>();
  // Paths, file and book id are copied into the work function, so the job's thread does not touch
  // the shell or the window.
  const fs::AppPaths paths = m_shell.paths();
  const std::filesystem::path file = localPath(path);
  // A large file is read, counted and written on the job's thread, with its
  // own connection to the library.
  m_job->start(
      QStringLiteral("导入本地文件"),
      [paths, file, bookId, added](const BackgroundJob::Context& c) {
        // One step of progress: 0 of 1 before the import, 1 of 1 after it.
        c.report(0, 1);
        auto db = library::LibraryDb::open(paths.libraryFile());
        if (db) *added = editing::filetozj(*db, paths, bookId, file);
        c.report(1, 1);
      },
      [this, bookId, added] {
        if (!*added) return;
        // The new row is appended only when the user is still in the same book; chaptersChanged
        // goes out either way.
        if (m_shell.currentBook().id == bookId) {
          ChapterModel* model = m_chapters.muluModel();
          model->insertCopy(model->size(), ChapterModel::Row{**added, {}});
        }
        Q_EMIT m_shell.events().chaptersChanged(bookId);
      });
}

void EditingController::makeebook(ShelfNode* node) {
  // Without a book selected, or with a folder selected, only the notice is shown.
  if (!node || !node->isBook()) {
    m_shell.tsxx(q(editing::kNoBookNotice));
    return;
  }
  QFileDialog dialog(m_shell.window(), QStringLiteral("制作电子书"));
  prepareFileDialog(dialog, QStringLiteral("ebookDialog"), true);
  // The overwrite question is the program's own, after the dialog.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const QString txtFilter = QStringLiteral("TXT文件(*.txt)");
  const QString epubFilter = QStringLiteral("EPUB电子书(*.epub)");
  dialog.setNameFilters({txtFilter, epubFilter});
  // The proposed name is derived from the book's name by the editing core.
  dialog.selectFile(q(editing::proposedEbookName(node->item.name.toStdString())));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString chosen = dialog.selectedFiles().first();
  // EPUB is chosen either through the filter or by typing a .epub name under the TXT filter.
  const bool epub = dialog.selectedNameFilter() == epubFilter ||
                    chosen.endsWith(QStringLiteral(".epub"), Qt::CaseInsensitive);
  // The name actually written is derived from the chosen one, and the existence check and
  // overwrite question run on that derived name, not on the text typed in the dialog.
  const std::string name =
      epub ? editing::epubFileName(chosen.toStdString()) : editing::ebookFileName(chosen.toStdString());
  const QString target = q(name);
  if (QFileInfo::exists(target) && !m_shell.qrxx(q(editing::kOverwriteQuestion))) return;
  exportTo(node->item.id, target, epub);
}

void EditingController::exportTo(library::Id bookId, const QString& target, bool epub) {
  const fs::AppPaths paths = m_shell.paths();
  const std::filesystem::path file = localPath(target);
  // A failed export shows no message; the old file stays whole.
  m_job->start(
      QStringLiteral("制作电子书"),
      [paths, file, bookId, epub](const BackgroundJob::Context& c) {
        // The export only reads the library, so it opens its own read-only connection on the job's
        // thread.
        auto db =
            library::LibraryDb::open(paths.libraryFile(), nullptr, library::LibraryDb::Access::ReadOnly);
        if (!db) return;
        // The core's progress callbacks are forwarded to the job's progress report as they come.
        const auto report = [&c](std::size_t done, std::size_t total) { c.report(done, total); };
        if (epub) {
          (void)editing::makeebookEpub(*db, paths, bookId, file, report);
        } else {
          (void)editing::makeebook(*db, paths, bookId, file, report);
        }
      },
      nullptr);
}

// The latest-updates list in its pane, the open book's chapter list elsewhere, as in target(); all
// selected rows are converted.
void EditingController::bianma(editing::Bianma mode) {
  const bool latest = m_shell.activepane() == app::LatestPane;
  ChapterView* list = latest ? m_chapters.newdlv() : m_chapters.mululv();
  const QList<int> rows = list->selectedRowList();
  if (rows.isEmpty() || m_job->running()) return;
  std::vector<std::pair<library::Id, library::Id>> chapters;
  for (int row : rows) {
    const library::Chapter& c = list->chapterModel()->row(row).chapter;
    // Rows with no book, which happens in the chapter list when no book is open, are left out.
    const library::Id bookId = latest ? c.bookId : m_shell.currentBook().id;
    if (bookId) chapters.emplace_back(bookId, c.zhangjieId);
  }
  const fs::AppPaths paths = m_shell.paths();
  m_job->start(
      QStringLiteral("转换编码"),
      [paths, mode, chapters](const BackgroundJob::Context& c) {
        // A stop request is checked before each chapter, so a stopped job leaves the chapters
        // already done converted; with 3 chapters the progress goes 1/3, 2/3, 3/3.
        for (std::size_t i = 0; i < chapters.size() && !c.stopRequested(); ++i) {
          (void)editing::bianma(mode, paths, chapters[i].first, {chapters[i].second});
          c.report(i + 1, chapters.size());
        }
      },
      [this] { showCurrentChapter(); });
}

}  // namespace tml::gui
