#include "reader/chapter_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/main_window.h"
#include "app/pane_rules.h"
#include "app/web_page.h"
#include "library/book_files.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "reader/chapter_html.h"
#include "reader/navigation.h"

namespace tml::gui {

ChapterReader::ChapterReader(MainWindow& window) : QObject(&window), m_window(window) {
  QWebEngineView* web = window.webem();
  // Chapter pages are local files that show images from the book folder;
  // nothing in them may reach out to remote addresses.
  web->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  web->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  connect(web, &QWebEngineView::loadFinished, this, &ChapterReader::pageLoaded);
  connect(window.webPage(), &WebPage::pageCommand, this, &ChapterReader::urlactdo);
  connect(window.chapters(), &ChapterListController::rowChosen, this, [this] { zjview(); });
  connect(window.bookshelf(), &BookshelfController::readBookRequested, this,
          [this](ShelfNode* node) { viewbook(node->item.id, node); });

  auto on = [&](const char* id, std::function<void()> f) {
    if (QAction* a = window.command(QString::fromLatin1(id))) {
      a->setEnabled(true);
      connect(a, &QAction::triggered, this, std::move(f));
    }
  };
  on("readNovel", [this] {
    ShelfNode* node = m_window.bookshelf()->selectedNode();
    if (node && node->isBook()) viewbook(node->item.id, node);
  });
  on("readBook", [this] {
    ChapterView* list = m_window.newdlv();
    const int row = list->selectedRow();
    if (row < 0) {
      m_window.tsxx(QStringLiteral("当前没有选中任何章节!"));
      return;
    }
    const library::Id bookId = list->chapterModel()->row(row).chapter.bookId;
    if (ShelfNode* node = m_window.bookshelf()->getbn(bookId)) viewbook(bookId, node);
  });
  on("nextChapter", [this] { zjviewt(QStringLiteral("next")); });
  on("prevChapter", [this] { zjviewt(QStringLiteral("last")); });
  on("firstUnread", [this] { zjviewt(QStringLiteral("noread")); });
  on("jumpNoread", [this] { zjviewt(QStringLiteral("noread")); });
  on("jumpPrev", [this] { zjviewt(QStringLiteral("last")); });
  on("jumpNext", [this] { zjviewt(QStringLiteral("next")); });
  on("jumpFirst", [this] { zjviewt(QStringLiteral("first")); });
  on("jumpEnd", [this] { zjviewt(QStringLiteral("end")); });
}

ChapterView* ChapterReader::activeList() const {
  switch (m_window.activepane()) {
    case app::ReadingPane:
      return m_window.mululv();
    case app::LatestPane:
      return m_window.newdlv();
    default:
      return nullptr;
  }
}

void ChapterReader::viewbook(library::Id bookId, ShelfNode* node) {
  if (bookId != m_window.currentBook().id) {
    if (!node) node = m_window.bookshelf()->getbn(bookId);
    if (!node) return;
    m_window.setCurrentBook(bookId, node->item.name, node);
    m_window.chapters()->drawmulu(0);
    m_window.topbpClick(app::ReadingPane);
    ChapterView* list = m_window.mululv();
    if (list->chapterModel()->size() == 0) return;
    // The first chapter is selected quietly and shown here, once.
    if (list->selectedRow() < 0) m_window.chapters()->selectQuietly(list, 0);
    zjview();
    return;
  }
  m_window.topbpClick(app::ReadingPane);
}

void ChapterReader::zjview() {
  ChapterView* list = activeList();
  if (!list || list->selectedRow() < 0) return;
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(m_window.paths().templateFile().string()));
  url.setQuery(QString::fromStdString(reader::zjviewQuery()));
  m_window.webem()->load(url);
}

void ChapterReader::zjviewt(const QString& where) {
  ChapterView* list = activeList();
  auto move = reader::parseWhere(where.toStdString());
  if (!list || !move) return;
  ChapterModel* model = list->chapterModel();
  std::vector<bool> unread(static_cast<size_t>(model->size()));
  for (int i = 0; i < model->size(); ++i) unread[static_cast<size_t>(i)] = !model->isRead(i);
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
  const QString address = m_window.webem()->url().toString();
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
  m_window.webem()->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerHTML : ''"),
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
    bookId = list == m_window.mululv() ? m_window.currentBook().id : item.chapter.bookId;
    zhangjieId = item.chapter.zhangjieId;
    const std::string title = item.chapter.zhangjieName;
    // Showing a chapter always marks it read.
    if (!list->chapterModel()->isRead(row)) m_window.chapters()->zjrschange(bookId, zhangjieId, 1);
    const std::string content =
        reader::chapterContentHtml(library::chapterTextPath(m_window.paths(), bookId, zhangjieId));
    filled = QString::fromStdString(reader::zjviewxxFill(bodyHtml.toStdString(), title, content));
  } else if (m_window.activepane() != app::ReadingPane && m_window.activepane() != app::LatestPane) {
    filled = bodyHtml;
  }
  const QString json = QString::fromUtf8(QJsonDocument(QJsonArray{filled}).toJson(QJsonDocument::Compact));
  m_window.webem()->page()->runJavaScript(QStringLiteral("document.body.innerHTML = %1[0];").arg(json));
  if (zhangjieId) Q_EMIT chapterShown(bookId, zhangjieId);
}

void ChapterReader::urlactdo(const QString& address) {
  const std::string decoded = reader::decodeBrowserAddress(address.toStdString());
  auto request = reader::urlactdo(decoded);
  if (!request) return;
  Q_EMIT addBookRequested(QString::fromStdString(request->bookName),
                          QString::fromStdString(request->bookUrl));
  if (openAddBook) openAddBook(*request);
}

}  // namespace tml::gui
