#include "library/chapter_list_controller.h"

#include <QHeaderView>
#include <filesystem>

#include "app/main_window.h"
#include "fs/atomic_file.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/chapter_list_rules.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "library/library_db.h"
#include "library/shelf_rules.h"

namespace tml::gui {

namespace {

void setupColumns(ChapterView* view, std::initializer_list<int> widths) {
  int col = 0;
  for (int w : widths) view->header()->resizeSection(col++, w);
}

}  // namespace

ChapterListController::ChapterListController(MainWindow& window, ChapterView* mululv, ChapterView* newdlv)
    : QObject(&window),
      m_window(window),
      m_mululv(mululv),
      m_newdlv(newdlv),
      m_mulu(new ChapterModel(ChapterModel::Mulu, this)),
      m_latest(new ChapterModel(ChapterModel::Latest, this)) {
  m_mululv->setModel(m_mulu);
  m_newdlv->setModel(m_latest);
  m_mululv->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_newdlv->setSelectionMode(QAbstractItemView::SingleSelection);
  m_newdlv->setDragEnabled(false);
  m_newdlv->setAcceptDrops(false);
  setupColumns(m_mululv, {220, 60, 120, 130, 260});
  setupColumns(m_newdlv, {120, 200, 130, 60, 120, 260});
  setMoveLock(true);
  m_mululv->canDropOn = [this](int t) { return canDrop(t); };
  m_mululv->dropOn = [this](int t) { zjmove(m_mululv->selectedRow(), t); };
  connect(m_mululv->header(), &QHeaderView::sectionClicked, this, &ChapterListController::headerClicked);

  for (ChapterView* list : {m_mululv, m_newdlv}) {
    // The selection, not the current row, says what is shown: moving the
    // current row alone (a right click inside a selection to open the menu)
    // shows nothing.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list] {
      const int row = list->selectedRow();
      if (!m_redrawing && row >= 0) Q_EMIT rowChosen(list, row);
    });
    connect(list, &QAbstractItemView::clicked, this, [this, list](const QModelIndex& i) {
      // A click that changed the selection has shown its chapter already.
      const int row = list->selectedRow();
      if (!m_redrawing && i.isValid() && row >= 0 && !list->clickChangedSelection())
        Q_EMIT rowChosen(list, row);
    });
  }
}

void ChapterListController::drawmulu(int order) {
  library::LibraryDb* db = m_window.db();
  const CurrentBook& book = m_window.currentBook();
  if (!db || !book.isOpen()) {
    m_mulu->clear();
    return;
  }
  auto chapters = db->shownChapters(book.id, static_cast<library::ChapterOrder>(order));
  if (!chapters) return;
  std::vector<ChapterModel::Row> rows;
  rows.reserve(chapters->size());
  for (auto& c : *chapters) rows.push_back({std::move(c), QString()});
  m_mulu->setRows(std::move(rows));
}

void ChapterListController::drawnewdlv() { fillLatest(); }

void ChapterListController::fillLatest() {
  library::LibraryDb* db = m_window.db();
  if (!db) return;
  auto latest = db->latestChapters(100);
  if (!latest) return;
  std::vector<ChapterModel::Row> rows;
  rows.reserve(latest->size());
  for (auto& l : *latest) rows.push_back({std::move(l.chapter), QString::fromStdString(l.bookName)});
  m_latest->setRows(std::move(rows));
}

int ChapterListController::getzjTListItem(library::Id zhangjieId) const {
  return m_mulu->findChapter(zhangjieId);
}

int ChapterListController::getnzjTListItem(library::Id bookId, library::Id zhangjieId) const {
  return m_latest->findChapter(zhangjieId, bookId);
}

int ChapterListController::getzjlt(ChapterView* list, const QString& where) const {
  std::vector<bool> unread = list->chapterModel()->readFlags();
  unread.flip();
  const int sel = list->selectedRow();
  auto row =
      library::getzjlt(unread, sel >= 0 ? std::optional<size_t>(sel) : std::nullopt, where.toStdString());
  return row ? static_cast<int>(*row) : -1;
}

void ChapterListController::zjrschange(library::Id bookId, library::Id zhangjieId, int state) {
  library::LibraryDb* db = m_window.db();
  if (!db) return;
  auto current = db->readState(bookId, zhangjieId);
  if (!current || *current == state) return;
  if (!db->setReadState(bookId, zhangjieId, state)) return;
  zjrschangeshow(bookId, zhangjieId, state);
}

void ChapterListController::zjrschangeshow(library::Id bookId, library::Id zhangjieId, int state) {
  if (m_window.currentBook().id == bookId) {
    if (int r = getzjTListItem(zhangjieId); r >= 0) m_mulu->setRead(r, state == 1);
  }
  if (int r = getnzjTListItem(bookId, zhangjieId); r >= 0) m_latest->setRead(r, state == 1);
  zjrschangeview(bookId, state);
}

void ChapterListController::zjrschangeview(library::Id bookId, int state) {
  const CurrentBook& book = m_window.currentBook();
  ShelfNode* node =
      (book.isOpen() && book.id == bookId && book.node) ? book.node : m_window.bookshelf()->getbn(bookId);
  if (!node) return;
  node->item.noreadcount += state == 1 ? -1 : 1;
  const auto look =
      library::bookCaptionAfterReadChange(node->item.name.toStdString(), node->item.noreadcount);
  node->text = QString::fromStdString(look.text);
  node->bold = look.bold;
  m_window.bookshelf()->model()->changed(node);
}

void ChapterListController::mulubiaoj(int mode) {
  library::LibraryDb* db = m_window.db();
  const CurrentBook& book = m_window.currentBook();
  if (!db || !book.isOpen()) return;
  const QList<int> selected = m_mululv->selectedRowList();
  if ((mode == 0 || mode == 1 || mode == 2) && selected.isEmpty()) return;
  bool stored = true;
  if (mode == 0 || mode == 1) {
    const bool read = mode == 0;
    std::vector<library::Id> ids;
    for (int r : selected) {
      m_mulu->setRead(r, read);
      ids.push_back(m_mulu->row(r).chapter.zhangjieId);
    }
    stored = db->setReadState(book.id, ids, read ? 1 : 0);
  } else if (mode == 2) {
    std::vector<library::Id> ids;
    for (size_t i : library::rowsAboveFirstSelected(m_mululv->selectionFlags())) {
      const int r = static_cast<int>(i);
      m_mulu->setRead(r, true);
      ids.push_back(m_mulu->row(r).chapter.zhangjieId);
    }
    if (!ids.empty()) stored = db->setReadState(book.id, ids, 1);
  } else if (mode == 3 || mode == 4) {
    m_mulu->setAllRead(mode == 3);
    stored = db->setReadStateAll(book.id, mode == 3 ? 1 : 0);
  } else {
    return;
  }
  if (stored) m_window.bookshelf()->redrawbookx(book.id, book.node);
}

bool ChapterListController::canDrop(int target) const {
  if (m_moveLock) return false;
  const int s = m_mululv->selectedRow();
  return s >= 0 && target >= 0 && target != s;
}

void ChapterListController::zjmove(int s, int t) {
  library::LibraryDb* db = m_window.db();
  const CurrentBook& book = m_window.currentBook();
  if (!db || !book.isOpen() || s < 0 || t < 0 || s == t || s >= m_mulu->size() || t >= m_mulu->size()) return;
  const ChapterModel::Row moved = m_mulu->row(s);
  // The stored order changes first, so the list never shows an order the
  // library does not hold.
  if (!db->zjmovesql(book.id, moved.chapter.zhangjieId, m_mulu->row(t).chapter.zhangjieId)) return;
  const bool wasSelected = m_mululv->selectionModel()->isRowSelected(s, {});
  m_mulu->insertCopy(t, moved);
  const int old = s > t ? s + 1 : s;
  m_mulu->removeRowAt(old);
  const int now = s > t ? t : t - 1;
  if (wasSelected) m_mululv->selectOnly(now);
}

void ChapterListController::zjpaix(int order) {
  library::LibraryDb* db = m_window.db();
  const CurrentBook& book = m_window.currentBook();
  if (!db || !book.isOpen()) return;
  redrawKeepingSelection(m_mululv, order);
  std::vector<library::Id> ids;
  ids.reserve(static_cast<size_t>(m_mulu->size()));
  for (int i = 0; i < m_mulu->size(); ++i) ids.push_back(m_mulu->row(i).chapter.zhangjieId);
  (void)db->zjpaixsql(book.id, ids);
}

void ChapterListController::zjdel() {
  const QList<int> selected = m_mululv->selectedRowList();
  if (selected.isEmpty()) {
    m_window.tsxx(QStringLiteral("当前没有选中任何章节!"));
    return;
  }
  if (!m_window.qrxx(QStringLiteral("确实要删除选中章节？"))) return;
  library::LibraryDb* db = m_window.db();
  const CurrentBook& book = m_window.currentBook();
  if (!db || !book.isOpen()) return;
  const std::string bookId = std::to_string(book.id);
  // Removing rows moves the selection along; none of that is a choice of the
  // user, and nothing is selected afterwards, so the view keeps its page.
  m_redrawing = true;
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    const library::Id zj = m_mulu->row(*it).chapter.zhangjieId;
    if (!db->deleteChapter(book.id, zj)) break;
    const std::string id = std::to_string(zj);
    std::error_code ec;
    std::filesystem::remove(m_window.paths().chapterTextFile(bookId, id), ec);
    fs::DeleteDir(m_window.paths().chapterImageFolder(bookId, id));
    m_mulu->removeRowAt(*it);
  }
  m_redrawing = false;
  m_window.bookshelf()->redrawbookx(book.id, book.node);
}

void ChapterListController::checkredrawmulu(library::Id bookId) {
  if (!m_window.currentBook().isOpen() || m_window.currentBook().id != bookId) return;
  m_redrawing = true;
  redrawKeepingSelection(m_mululv, 0);
  m_redrawing = false;
}

void ChapterListController::selectQuietly(ChapterView* list, int row) {
  const bool was = m_redrawing;
  m_redrawing = true;
  list->selectOnly(row);
  m_redrawing = was;
}

void ChapterListController::redrawKeepingSelection(ChapterView* list, int order) {
  ChapterModel* model = list->chapterModel();
  const int sel = list->selectedRow();
  library::Id bookId = 0, zj = 0;
  if (sel >= 0) {
    bookId = model->row(sel).chapter.bookId;
    zj = model->row(sel).chapter.zhangjieId;
  }
  if (list == m_mululv)
    drawmulu(order);
  else
    fillLatest();
  int row = sel >= 0 ? model->findChapter(zj, list == m_newdlv ? bookId : 0) : -1;
  if (row < 0 && model->size() > 0) row = 0;
  if (row >= 0) list->selectOnly(row);
}

void ChapterListController::refresh(int pane) {
  if (pane == app::ReadingPane) redrawKeepingSelection(m_mululv, 0);
  if (pane == app::LatestPane) redrawKeepingSelection(m_newdlv);
}

void ChapterListController::selectAll() { m_mululv->selectRows(std::vector<bool>(m_mulu->size(), true)); }

void ChapterListController::selectInvert() {
  m_mululv->selectRows(library::invertSelection(m_mululv->selectionFlags()));
}

void ChapterListController::selectByReadState(bool read) {
  m_mululv->selectRows(library::addRowsByReadState(m_mululv->selectionFlags(), m_mulu->readFlags(), read));
}

void ChapterListController::selectAbove() {
  m_mululv->selectRows(library::selectAbove(m_mululv->selectionFlags()));
}

void ChapterListController::selectVolume() {
  std::vector<std::string> volumes;
  volumes.reserve(static_cast<size_t>(m_mulu->size()));
  for (int i = 0; i < m_mulu->size(); ++i) volumes.push_back(m_mulu->row(i).chapter.fenjuanName);
  m_mululv->selectRows(library::addSameVolume(m_mululv->selectionFlags(), volumes));
}

void ChapterListController::setMoveLock(bool on) {
  m_moveLock = on;
  m_mululv->setDragEnabled(!on);
  m_mululv->setAcceptDrops(!on);
}

void ChapterListController::visitChapterUrl() {
  const int row = m_mululv->selectedRow();
  if (row < 0) {
    m_window.tsxx(QStringLiteral("当前没有选中任何章节!"));
    return;
  }
  MainWindow::openInBrowser(QString::fromStdString(m_mulu->row(row).chapter.zhangjieUrl));
}

void ChapterListController::headerClicked(int column) {
  auto sort = library::headerSort(column);
  if (!sort || !m_window.currentBook().isOpen()) return;
  if (m_window.qrxx(QString::fromUtf8(sort->question))) zjpaix(static_cast<int>(sort->order));
}

}  // namespace tml::gui
