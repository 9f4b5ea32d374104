#include "reader/chapter_reader.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/feature_shell.h"
#include "app/pane_rules.h"
#include "app/web_page.h"
#include "fs/app_paths.h"
#include "library/book_files.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "library/notices.h"
#include "reader/chapter_html.h"
#include "reader/navigation.h"

namespace tml::gui {

ChapterReader::ChapterReader(FeatureShell& shell, const Panes& panes, QObject* parent)
    : QObject(parent), m_shell(shell), m_panes(panes) {
  QWebEngineView* web = panes.web;
  // Chapter pages are local files that show images from the book folder;
  // nothing in them may reach out to remote addresses.
  web->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  web->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  connect(web, &QWebEngineView::loadFinished, this, &ChapterReader::pageLoaded);
  connect(panes.webPage, &WebPage::pageCommand, this, &ChapterReader::urlactdo);
  connect(panes.chapters, &ChapterListController::rowChosen, this, [this] { zjview(); });
  connect(panes.bookshelf, &BookshelfController::readBookRequested, this,
          [this](ShelfNode* node) { viewbook(node->item.id, node); });
  wireCommands();
}

void ChapterReader::wireCommands() {
  FeatureShell& s = m_shell;
  s.provide(Command::readNovel, this, [this] {
    ShelfNode* node = m_panes.bookshelf->selectedNode();
    if (node && node->isBook()) viewbook(node->item.id, node);
  });
  s.provide(Command::readBook, this, [this] {
    ChapterView* list = m_panes.chapters->newdlv();
    const int row = list->selectedRow();
    if (row < 0) {
      m_shell.tsxx(QString::fromUtf8(library::kNoChapterSelected.data(),
                                     static_cast<qsizetype>(library::kNoChapterSelected.size())));
      return;
    }
    const library::Id bookId = list->chapterModel()->row(row).chapter.bookId;
    if (ShelfNode* node = m_panes.bookshelf->getbn(bookId)) viewbook(bookId, node);
  });
  const std::pair<Command, const char*> moves[] = {
      {Command::nextChapter, "next"},  {Command::prevChapter, "last"}, {Command::firstUnread, "noread"},
      {Command::jumpNoread, "noread"}, {Command::jumpPrev, "last"},    {Command::jumpNext, "next"},
      {Command::jumpFirst, "first"},   {Command::jumpEnd, "end"}};
  for (const auto& [c, where] : moves)
    s.provide(c, this, [this, w = QString::fromLatin1(where)] { zjviewt(w); });
}

ChapterView* ChapterReader::activeList() const {
  switch (m_shell.activepane()) {
    case app::ReadingPane:
      return m_panes.chapters->mululv();
    case app::LatestPane:
      return m_panes.chapters->newdlv();
    default:
      return nullptr;
  }
}

void ChapterReader::viewbook(library::Id bookId, ShelfNode* node) {
  if (bookId != m_shell.currentBook().id) {
    if (!node) node = m_panes.bookshelf->getbn(bookId);
    if (!node) return;
    m_shell.setCurrentBook(bookId, node->item.name, node);
    m_panes.chapters->drawmulu(library::ChapterOrder::Paix);
    m_shell.showPane(app::ReadingPane);
    ChapterView* list = m_panes.chapters->mululv();
    if (list->chapterModel()->size() == 0) return;
    // The first chapter is selected quietly and shown here, once.
    if (list->selectedRow() < 0) m_panes.chapters->selectQuietly(list, 0);
    zjview();
    return;
  }
  m_shell.showPane(app::ReadingPane);
}

void ChapterReader::zjview() {
  ChapterView* list = activeList();
  if (!list || list->selectedRow() < 0) return;
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(m_shell.paths().templateFile().string()));
  url.setQuery(QString::fromStdString(reader::zjviewQuery()));
  m_panes.web->load(url);
}

void ChapterReader::zjviewt(const QString& where) {
  ChapterView* list = activeList();
  auto move = reader::parseWhere(where.toStdString());
  if (!list || !move) return;
  ChapterModel* model = list->chapterModel();
  std::vector<bool> unread = model->readFlags();
  unread.flip();
  const int selected = list->selectedRow();
  auto target = reader::zjviewtTarget(*move, model->size(),
                                      selected >= 0 ? std::optional<int>(selected) : std::nullopt, unread);
  if (!target) return;
  // Selecting the row shows it through the list's change signal; the same row
  // again (next on the last chapter) changes nothing there, so show it here.
  if (*target == selected && list->selectedRowList().size() == 1) {
    zjview();
  } else {
    list->selectOnly(*target);
  }
}

void ChapterReader::pageLoaded(bool ok) {
  if (!ok) return;
  const QString address = m_panes.web->url().toString();
  switch (reader::viewTypeOf(address.toStdString())) {
    case reader::ViewType::Zjview:
      zjviewxx();
      break;
    case reader::ViewType::Next:
      zjviewt(QStringLiteral("next"));
      break;
    case reader::ViewType::Last:
      zjviewt(QStringLiteral("last"));
      break;
    case reader::ViewType::None:
      break;
  }
}

void ChapterReader::zjviewxx() {
  m_panes.web->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerHTML : ''"),
                                     [this](const QVariant& body) {
                                       // A page destroyed with the window answers with nothing.
                                       if (body.isValid()) fillBody(body.toString());
                                     });
}

void ChapterReader::fillBody(const QString& bodyHtml) {
  ChapterView* list = activeList();
  const int row = list ? list->selectedRow() : -1;
  QString filled;
  library::Id bookId = 0;
  library::Id zhangjieId = 0;
  if (row >= 0) {
    const ChapterModel::Row& item = list->chapterModel()->row(row);
    bookId = list == m_panes.chapters->mululv() ? m_shell.currentBook().id : item.chapter.bookId;
    zhangjieId = item.chapter.zhangjieId;
    const std::string title = item.chapter.zhangjieName;
    // Showing a chapter always marks it read.
    if (!list->chapterModel()->isRead(row)) m_panes.chapters->zjrschange(bookId, zhangjieId, 1);
    const std::string content =
        reader::chapterContentHtml(library::chapterTextPath(m_shell.paths(), bookId, zhangjieId));
    filled = QString::fromStdString(reader::zjviewxxFill(bodyHtml.toStdString(), title, content));
  } else if (m_shell.activepane() != app::ReadingPane && m_shell.activepane() != app::LatestPane) {
    filled = bodyHtml;
  }
  const QString json = QString::fromUtf8(QJsonDocument(QJsonArray{filled}).toJson(QJsonDocument::Compact));
  m_panes.web->page()->runJavaScript(QStringLiteral("document.body.innerHTML = %1[0];").arg(json));
  if (zhangjieId) Q_EMIT chapterShown(bookId, zhangjieId);
}

void ChapterReader::urlactdo(const QString& address) {
  const std::string decoded = reader::decodeBrowserAddress(address.toStdString());
  auto request = reader::urlactdo(decoded);
  if (request) Q_EMIT addBookRequested(*request);
}

}  // namespace tml::gui
