#include "editing/chapter_editor_window.h"

#include <QAction>
#include <QIcon>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>

#include "app/feature_shell.h"
#include "editing/find_replace_dialog.h"
#include "library/book_files.h"
#include "text/codec.h"
#include "text/readtxt.h"
#include "text/utf16.h"

namespace tml::gui {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The core works on UTF-8 byte offsets, the text area on UTF-16 positions.
std::size_t toBytes(const QString& text, int position) { return size_t(text.left(position).toUtf8().size()); }
int toPosition(const QByteArray& utf8, std::size_t bytes) {
  return int(QString::fromUtf8(utf8.constData(), qsizetype(bytes)).size());
}

}  // namespace

ChapterEditorWindow::ChapterEditorWindow(FeatureShell& shell, QWidget* parent)
    : QDialog(parent), m_shell(shell) {
  setObjectName(QStringLiteral("zjform"));
  setWindowTitle(QStringLiteral("编辑章节"));
  setModal(true);
  m_text = new QPlainTextEdit(this);
  m_text->setObjectName(QStringLiteral("zjtext"));
  m_find = new FindReplaceDialog(this);

  m_bar = new QToolBar(this);
  m_bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QStyle* st = style();
  // Icons from the desktop's theme; where it has none the button shows its
  // caption alone rather than a picture that means something else.
  const auto icon = [st](const char* theme, std::optional<QStyle::StandardPixmap> fallback) {
    return QIcon::fromTheme(QString::fromLatin1(theme), fallback ? st->standardIcon(*fallback) : QIcon());
  };
  struct Tool {
    const char* id;
    const char* hint;
    QIcon icon;
    std::function<void()> work;
  };
  const Tool tools[] = {
      {"save", "保存", icon("document-save", QStyle::SP_DialogSaveButton), [this] { save(); }},
      {"reload", "重置刷新", icon("view-refresh", QStyle::SP_BrowserReload), [this] { reload(); }},
      {"cut", "剪切", icon("edit-cut", std::nullopt), [this] { m_text->cut(); }},
      {"copy", "复制", icon("edit-copy", std::nullopt), [this] { m_text->copy(); }},
      {"paste", "粘贴", icon("edit-paste", std::nullopt), [this] { m_text->paste(); }},
      {"back", "后退", icon("edit-undo", QStyle::SP_ArrowBack), [this] { undoStep(); }},
      {"forward", "前进", icon("edit-redo", QStyle::SP_ArrowForward), [this] { undoStep(); }},
      {"findReplace", "搜索替换", icon("edit-find-replace", QStyle::SP_FileDialogContentsView),
       [this] {
         // Beside the editor, so that it does not hide the text it finds.
         m_find->move(mapToGlobal(QPoint(width() - m_find->width() - 20, 60)));
         m_find->show();
         m_find->raise();
         m_find->activateWindow();
       }},
      {"quit", "退出", icon("window-close", QStyle::SP_DialogCloseButton), [this] { close(); }},
  };
  for (const Tool& t : tools) {
    QAction* a = m_bar->addAction(t.icon, QString::fromUtf8(t.hint));
    a->setObjectName(QString::fromLatin1(t.id));
    a->setToolTip(QString::fromUtf8(t.hint));
    connect(a, &QAction::triggered, this, t.work);
  }
  connect(m_find, &FindReplaceDialog::findNext, this, &ChapterEditorWindow::findNext);
  connect(m_find, &FindReplaceDialog::replace, this, &ChapterEditorWindow::replace);
  connect(m_find, &FindReplaceDialog::replaceAll, this, &ChapterEditorWindow::replaceAll);
  // A new edit starts a new single undo step.
  connect(m_text->document(), &QTextDocument::undoCommandAdded, this, [this] { m_undone = false; });
  connect(this, &QDialog::finished, m_find, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_bar);
  layout->addWidget(m_text, 1);
  resize(760, 560);
}

int ChapterEditorWindow::open(const Target& target) {
  m_target = target;
  reload();
  return exec();
}

void ChapterEditorWindow::reload() {
  const std::string gbk =
      text::readtxt(library::chapterTextPath(m_shell.paths(), m_target.bookId, m_target.zhangjieId));
  // Bytes that are no GBK character travel as lone surrogates, so an
  // unedited save gives the same file.
  m_text->setPlainText(QString::fromStdU16String(text::utf8ToUtf16(text::gbkToUtf8(gbk)))
                           .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  m_text->document()->clearUndoRedoStacks();
  m_undone = false;
}

void ChapterEditorWindow::save() {
  // The text as shown, final line break included: the save adds one only
  // where it is missing, so loading and saving gives the file back unchanged.
  const QString text = m_text->toPlainText();
  const editing::EditorSave result =
      editing::saveChapterEdit(m_shell.paths(), m_target.storing ? m_shell.db() : nullptr, m_target.bookId,
                               m_target.zhangjieId, text::utf16ToUtf8(text.toStdU16String()));
  if (!result.written) return;
  Q_EMIT saved(m_target, result);
  m_shell.tsxx(q(editing::kSavedNotice));
}

void ChapterEditorWindow::undoStep() {
  if (m_undone && m_text->document()->isRedoAvailable()) {
    m_text->redo();
    m_undone = false;
  } else if (m_text->document()->isUndoAvailable()) {
    m_text->undo();
    m_undone = true;
  }
}

void ChapterEditorWindow::findNext() {
  const QString find = m_find->findText();
  const QString text = m_text->toPlainText();
  const QByteArray utf8 = text.toUtf8();
  const auto range =
      editing::findNext(std::string_view(utf8.constData(), size_t(utf8.size())), find.toStdString(),
                        toBytes(text, m_text->textCursor().selectionEnd()));
  if (!range) {
    m_shell.tsxx(q(editing::notFoundMessage(find.toStdString())));
    return;
  }
  QTextCursor c(m_text->document());
  c.setPosition(toPosition(utf8, range->start));
  c.setPosition(toPosition(utf8, range->start + range->length), QTextCursor::KeepAnchor);
  m_text->setTextCursor(c);
  m_text->ensureCursorVisible();
}

void ChapterEditorWindow::replace() {
  const QString find = m_find->findText();
  const QString text = m_text->toPlainText();
  const QByteArray utf8 = text.toUtf8();
  // Replace works on the first occurrence from the start of the text.
  const auto range =
      editing::findNext(std::string_view(utf8.constData(), size_t(utf8.size())), find.toStdString(), 0);
  if (!range) {
    m_shell.tsxx(q(editing::notFoundMessage(find.toStdString())));
    return;
  }
  QTextCursor c(m_text->document());
  c.setPosition(toPosition(utf8, range->start));
  c.setPosition(toPosition(utf8, range->start + range->length), QTextCursor::KeepAnchor);
  c.insertText(m_find->replaceText());
  m_text->setTextCursor(c);
}

void ChapterEditorWindow::replaceAll() {
  const QByteArray utf8 = m_text->toPlainText().toUtf8();
  const std::string_view before(utf8.constData(), size_t(utf8.size()));
  const std::string after =
      editing::replaceAll(before, m_find->findText().toStdString(), m_find->replaceText().toStdString());
  if (after == before) return;
  // One edit of the whole text, so one undo step takes it back.
  QTextCursor c(m_text->document());
  c.select(QTextCursor::Document);
  c.insertText(q(after));
}

}  // namespace tml::gui
