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

namespace tml::gui {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A chapter byte that is no GBK character comes out of the decoder as a lone
// surrogate U+DC80..U+DCFF written in UTF-8 (ED B2 xx or ED B3 xx), which Qt
// would turn into U+FFFD. They are carried into the text area and back by
// hand, so saving an unedited chapter gives back the same bytes.
bool escapedByteAt(std::string_view utf8, std::size_t i) {
  return i + 2 < utf8.size() && uchar(utf8[i]) == 0xED && (uchar(utf8[i + 1]) & 0xFE) == 0xB2 &&
         (uchar(utf8[i + 2]) & 0xC0) == 0x80;
}

QString editableText(std::string_view utf8) {
  QString out;
  std::size_t from = 0;
  for (std::size_t i = utf8.find('\xED'); i != std::string_view::npos; i = utf8.find('\xED', i + 1)) {
    if (!escapedByteAt(utf8, i)) continue;
    out += q(utf8.substr(from, i - from));
    out += QChar(char16_t(0xD000 | ((uchar(utf8[i + 1]) & 0x3F) << 6) | (uchar(utf8[i + 2]) & 0x3F)));
    from = i + 3;
    i += 2;
  }
  out += q(utf8.substr(from));
  return out;
}

std::string storedText(const QString& text) {
  std::string out;
  qsizetype from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u < 0xDC80 || u > 0xDCFF || (i > 0 && text[i - 1].isHighSurrogate())) continue;
    out += QStringView(text).sliced(from, i - from).toUtf8().toStdString();
    out += char(0xED);
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
    from = i + 1;
  }
  out += QStringView(text).sliced(from).toUtf8().toStdString();
  return out;
}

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
  m_text->setPlainText(
      editableText(text::gbkToUtf8(gbk)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  m_text->document()->clearUndoRedoStacks();
  m_undone = false;
}

void ChapterEditorWindow::save() {
  // The text as shown, final line break included: the save adds one only
  // where it is missing, so loading and saving gives the file back unchanged.
  const QString text = m_text->toPlainText();
  const editing::EditorSave result =
      editing::saveChapterEdit(m_shell.paths(), m_target.storing ? m_shell.db() : nullptr, m_target.bookId,
                               m_target.zhangjieId, storedText(text));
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
