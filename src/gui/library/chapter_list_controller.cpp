#include "library/chapter_list_controller.h"

#include <QAction>
#include <QHeaderView>
#include <QSignalBlocker>

#include "app/browser.h"
#include "app/feature_shell.h"
#include "app/pane_rules.h"
#include "library/chapter_list_rules.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "library/library_db.h"
#include "library/library_ops.h"
#include "library/notices.h"

namespace tml::gui {

namespace {

void setupColumns(ChapterView* view, std::initializer_list<int> widths) {
  int col = 0;
  for (int w : widths) view->header()->resizeSection(col++, w);
}

QString noChapterNotice() {
  return QString::fromUtf8(library::kNoChapterSelected.data(),
                           static_cast<qsizetype>(library::kNoChapterSelected.size()));
}

}  // namespace

ChapterListController::ChapterListController(FeatureShell& shell, ChapterView* mululv, ChapterView* newdlv,
                                             QObject* parent)
    : QObject(parent),
      m_shell(shell),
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
      // Asked only when it counts: finding the selected row goes through the
      // whole selection, once per removed row while many are deleted.
      if (m_redrawing) return;
      const int row = list->selectedRow();
      if (row >= 0) Q_EMIT rowChosen(list, row);
    });
    connect(list, &QAbstractItemView::clicked, this, [this, list](const QModelIndex& i) {
      // A click that changed the selection has shown its chapter already.
      const int row = list->selectedRow();
      if (!m_redrawing && i.isValid() && row >= 0 && !list->clickChangedSelection())
        Q_EMIT rowChosen(list, row);
    });
  }

  ShellEvents& events = shell.events();
  connect(&events, &ShellEvents::chapterReadChanged, this,
          [this](qint64 bookId, qint64 zhangjieId, bool read) { markRows(bookId, zhangjieId, read); });
  connect(&events, &ShellEvents::chaptersChanged, this, [this](qint64 bookId) {
    if (!m_announcing) checkredrawmulu(bookId);
  });
  connect(&events, &ShellEvents::currentBookChanged, this, [this](qint64 bookId) {
    // The book's list is drawn right after this; the filter is the old book's.
    QAction* filter = m_shell.command(Command::blankOnly);
    const QSignalBlocker quiet(filter);
    filter->setChecked(false);
    if (bookId == 0) m_mulu->clear();
  });
  wireCommands();
}

void ChapterListController::wireCommands() {
  FeatureShell& s = m_shell;
  s.provide(Command::selectAll, this, [this] { selectAll(); });
  s.provide(Command::selectInvert, this, [this] { selectInvert(); });
  s.provide(Command::selectRead, this, [this] { selectByReadState(true); });
  s.provide(Command::selectUnread, this, [this] { selectByReadState(false); });
  s.provide(Command::selectAbove, this, [this] { selectAbove(); });
  s.provide(Command::selectVolume, this, [this] { selectVolume(); });
  s.provide(Command::markRead, this, [this] { mulubiaoj(MarkMode::Read); });
  s.provide(Command::markUnread, this, [this] { mulubiaoj(MarkMode::Unread); });
  s.provide(Command::markAboveRead, this, [this] { mulubiaoj(MarkMode::AboveRead); });
  s.provide(Command::markAllRead, this, [this] { mulubiaoj(MarkMode::AllRead); });
  s.provide(Command::markAllUnread, this, [this] { mulubiaoj(MarkMode::AllUnread); });
  s.provide(Command::sortByName, this, [this] { zjpaix(library::ChapterOrder::Name); });
  s.provide(Command::sortByTime, this, [this] { zjpaix(library::ChapterOrder::AddTime); });
  s.provide(Command::sortByUrl, this, [this] { zjpaix(library::ChapterOrder::Url); });
  connect(s.command(Command::moveLock), &QAction::toggled, this, &ChapterListController::setMoveLock);
  s.command(Command::blankOnly)->setCheckable(true);
  connect(s.command(Command::blankOnly), &QAction::toggled, this, [this] {
    if (m_shell.currentBook().isOpen()) checkredrawmulu(m_shell.currentBook().id);
  });
  s.provide(Command::visitChapterUrl, this, [this] { visitChapterUrl(); });
  s.provide(Command::deleteChapters, this, [this] { zjdel(); });
  s.provide(Command::refresh, this, [this] { refresh(m_shell.activepane()); });
}

void ChapterListController::drawmulu(library::ChapterOrder order) {
  library::LibraryDb* db = m_shell.db();
  const CurrentBook& book = m_shell.currentBook();
  if (!db || !book.isOpen()) {
    m_mulu->clear();
    return;
  }
  auto chapters = db->shownChapters(book.id, order);
  if (!chapters) return;
  std::vector<ChapterModel::Row> rows;
  rows.reserve(chapters->size());
  const bool blankOnly = this->blankOnly();
  for (auto& c : *chapters) {
    if (!blankOnly || c.zishutongji == 0) rows.push_back({std::move(c), QString()});
  }
  m_mulu->setRows(std::move(rows));
  Q_EMIT muluDrawn(book.id);
}

void ChapterListController::drawnewdlv() { fillLatest(); }

void ChapterListController::fillLatest() {
  library::LibraryDb* db = m_shell.db();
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

void ChapterListController::zjrschange(library::Id bookId, library::Id zhangjieId, int state) {
  library::LibraryDb* db = m_shell.db();
  if (!db) return;
  auto changed = library::zjrschange(*db, bookId, zhangjieId, state);
  if (changed && *changed) Q_EMIT m_shell.events().chapterReadChanged(bookId, zhangjieId, state == 1);
}

void ChapterListController::zjrschangeshow(library::Id bookId, library::Id zhangjieId, int state) {
  Q_EMIT m_shell.events().chapterReadChanged(bookId, zhangjieId, state == 1);
}

void ChapterListController::markRows(library::Id bookId, library::Id zhangjieId, bool read) {
  if (m_shell.currentBook().id == bookId) {
    if (int r = getzjTListItem(zhangjieId); r >= 0) m_mulu->setRead(r, read);
  }
  if (int r = getnzjTListItem(bookId, zhangjieId); r >= 0) m_latest->setRead(r, read);
}

void ChapterListController::announce(library::Id bookId) {
  m_announcing = true;
  Q_EMIT m_shell.events().chaptersChanged(bookId);
  m_announcing = false;
}

void ChapterListController::mulubiaoj(MarkMode mode) {
  library::LibraryDb* db = m_shell.db();
  const CurrentBook& book = m_shell.currentBook();
  if (!db || !book.isOpen()) return;
  const QList<int> selected = m_mululv->selectedRowList();
  bool stored = true;
  switch (mode) {
    case MarkMode::Read:
    case MarkMode::Unread: {
      if (selected.isEmpty()) return;
      const bool read = mode == MarkMode::Read;
      std::vector<library::Id> ids;
      for (int r : selected) {
        m_mulu->setRead(r, read);
        ids.push_back(m_mulu->row(r).chapter.zhangjieId);
      }
      stored = db->setReadState(book.id, ids, read ? 1 : 0);
      break;
    }
    case MarkMode::AboveRead: {
      if (selected.isEmpty()) return;
      std::vector<library::Id> ids;
      for (size_t i : library::rowsAboveFirstSelected(m_mululv->selectionFlags())) {
        const int r = static_cast<int>(i);
        m_mulu->setRead(r, true);
        ids.push_back(m_mulu->row(r).chapter.zhangjieId);
      }
      if (!ids.empty()) stored = db->setReadState(book.id, ids, 1);
      break;
    }
    case MarkMode::AllRead:
    case MarkMode::AllUnread:
      m_mulu->setAllRead(mode == MarkMode::AllRead);
      stored = db->setReadStateAll(book.id, mode == MarkMode::AllRead ? 1 : 0);
      break;
  }
  if (stored) announce(book.id);
}

bool ChapterListController::canDrop(int target) const {
  // Rows next to each other in a filtered list need not be in the book.
  if (m_moveLock || blankOnly()) return false;
  const int s = m_mululv->selectedRow();
  return s >= 0 && target >= 0 && target != s;
}

void ChapterListController::zjmove(int s, int t) {
  library::LibraryDb* db = m_shell.db();
  const CurrentBook& book = m_shell.currentBook();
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
  announce(book.id);
}

void ChapterListController::zjpaix(library::ChapterOrder order) {
  library::LibraryDb* db = m_shell.db();
  const CurrentBook& book = m_shell.currentBook();
  if (!db || !book.isOpen()) return;
  // The new order is taken from the list, which must hold every chapter.
  setBlankOnly(false);
  redrawKeepingSelection(m_mululv, order);
  std::vector<library::Id> ids;
  ids.reserve(static_cast<size_t>(m_mulu->size()));
  for (int i = 0; i < m_mulu->size(); ++i) ids.push_back(m_mulu->row(i).chapter.zhangjieId);
  if (db->zjpaixsql(book.id, ids)) announce(book.id);
}

void ChapterListController::zjdel() {
  const QList<int> selected = m_mululv->selectedRowList();
  if (selected.isEmpty()) {
    m_shell.tsxx(noChapterNotice());
    return;
  }
  // The chapters are taken now: while the question is open a finished
  // download or a new order may redraw the list, and its rows would then be
  // other chapters.
  const library::Id bookId = m_shell.currentBook().id;
  std::vector<library::Id> chosen;
  for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    chosen.push_back(m_mulu->row(*it).chapter.zhangjieId);
  if (!m_shell.qrxx(QStringLiteral("确实要删除选中章节？"))) return;
  library::LibraryDb* db = m_shell.db();
  const CurrentBook& book = m_shell.currentBook();
  if (!db || !book.isOpen() || book.id != bookId) return;
  // Removing rows moves the selection along; none of that is a choice of the
  // user, and nothing is selected afterwards, so the view keeps its page.
  m_redrawing = true;
  m_mululv->clearSelection();
  for (const library::Id id : chosen) {
    if (!library::zjdelsql(*db, m_shell.paths(), bookId, id)) break;
    if (const int row = getzjTListItem(id); row >= 0) m_mulu->removeRowAt(row);
  }
  m_redrawing = false;
  announce(bookId);
}

void ChapterListController::checkredrawmulu(library::Id bookId) {
  if (!m_shell.currentBook().isOpen() || m_shell.currentBook().id != bookId) return;
  m_redrawing = true;
  redrawKeepingSelection(m_mululv);
  m_redrawing = false;
}

void ChapterListController::selectQuietly(ChapterView* list, int row) {
  const bool was = m_redrawing;
  m_redrawing = true;
  list->selectOnly(row);
  m_redrawing = was;
}

void ChapterListController::redrawKeepingSelection(ChapterView* list, library::ChapterOrder order) {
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
  if (pane == app::ReadingPane) redrawKeepingSelection(m_mululv);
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

bool ChapterListController::blankOnly() const { return m_shell.command(Command::blankOnly)->isChecked(); }

// Checking the command redraws the open book's list (its toggled signal).
void ChapterListController::setBlankOnly(bool on) { m_shell.command(Command::blankOnly)->setChecked(on); }

void ChapterListController::visitChapterUrl() {
  const int row = m_mululv->selectedRow();
  if (row < 0) {
    m_shell.tsxx(noChapterNotice());
    return;
  }
  openInBrowser(QString::fromStdString(m_mulu->row(row).chapter.zhangjieUrl));
}

void ChapterListController::headerClicked(int column) {
  auto sort = library::headerSort(column);
  if (!sort || !m_shell.currentBook().isOpen()) return;
  if (m_shell.qrxx(QString::fromUtf8(sort->question))) zjpaix(sort->order);
}

}  // namespace tml::gui
