// Times the main window over a large library: a shelf of 1,000 books in 50
// categories, and a book of 20,000 chapters. Goals: the chapter list fills in
// under 200 ms, the shelf draws in under 100 ms.
//
//   xvfb-run -a bench_gui_shelf [--shots DIR]
//
// With --shots the window is saved as PNG for each pane, for looking at.

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/main_window.h"
#include "app/web_page.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/bookshelf_view.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "library/library_db.h"

namespace stdfs = std::filesystem;
using namespace tml;

namespace {

// Books are spread round-robin over the categories, 20 in each; only book 1 gets the large chapter
// count.
constexpr int kCategories = 50;
constexpr int kBooks = 1000;
constexpr int kBigBookChapters = 20000;

// Any failed statement prints SQLite's message and ends the whole process with status 1.
void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "bench: %s\n", err ? err : "sqlite error");
    std::exit(1);
  }
}

// One transaction for the seed: the program itself never batches, but the
// seed is not what is measured.
library::Id seed(const stdfs::path& root) {
  // The folders and both ini files are written before the library file and before the window is
  // built from these paths.
  for (const char* d : {"config", "db", "book", "skins"}) stdfs::create_directories(root / d);
  std::ofstream(root / "config/install.ini") << "[install]\nserviceurl=\n";
  std::ofstream(root / "config/set.ini") << "[mainset]\nfullscreen=0\nwidth=1000\nheight=700\n";
  if (!library::createLibraryFile(root / "db/book.dat")) std::exit(1);
  sqlite3* db = nullptr;
  sqlite3_open((root / "db/book.dat").c_str(), &db);
  exec(db, "BEGIN");
  sqlite3_stmt* cat = nullptr;
  sqlite3_stmt* book = nullptr;
  sqlite3_stmt* ch = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO book_type(typename, paix) VALUES(?, ?)", -1, &cat, nullptr);
  sqlite3_prepare_v2(
      db, "INSERT INTO book_list(typeid, bookname, authorname, muluurl, paix) VALUES(?, ?, ?, ?, ?)", -1,
      &book, nullptr);
  sqlite3_prepare_v2(
      db,
      "INSERT INTO book_zhangjie(bookid, zhangjiename, fenjuanname, zhangjieurl, paix, zishutongji, "
      "readstate) VALUES(?, ?, ?, ?, ?, ?, ?)",
      -1, &ch, nullptr);
  // The explicit byte length and SQLITE_TRANSIENT make SQLite copy the text. The strings passed in
  // are temporaries that die at the end of the call.
  auto text = [](sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  };
  for (int c = 1; c <= kCategories; ++c) {
    text(cat, 1, "分类" + std::to_string(c));
    sqlite3_bind_int(cat, 2, c);
    sqlite3_step(cat);
    sqlite3_reset(cat);
  }
  for (int b = 1; b <= kBooks; ++b) {
    // The category is (b − 1) % 50 + 1: book 1 goes to 1, book 50 to 50, book 51 back to 1.
    sqlite3_bind_int(book, 1, (b - 1) % kCategories + 1);
    text(book, 2, "小说第" + std::to_string(b) + "部");
    text(book, 3, "作者");
    text(book, 4, "http://novel.test/book/" + std::to_string(b) + "/");
    sqlite3_bind_int(book, 5, b);
    sqlite3_step(book);
    sqlite3_reset(book);
  }
  // Ten chapters for every book (a few unread), and the big book.
  auto chapter = [&](int bookId, int paix, int read) {
    sqlite3_bind_int(ch, 1, bookId);
    text(ch, 2, "第" + std::to_string(paix) + "章 风起云涌");
    text(ch, 3, "第" + std::to_string(paix / 500 + 1) + "卷");
    text(ch, 4, "http://novel.test/book/" + std::to_string(bookId) + "/" + std::to_string(paix) + ".html");
    sqlite3_bind_int(ch, 5, paix);
    sqlite3_bind_int(ch, 6, 3000 + paix % 900);
    sqlite3_bind_int(ch, 7, read);
    sqlite3_step(ch);
    sqlite3_reset(ch);
  };
  // Books 2 to 1,000 get ten chapters each: 1 to 7 read, 8 to 10 unread.
  for (int b = 2; b <= kBooks; ++b)
    for (int p = 1; p <= 10; ++p) chapter(b, p, p <= 7 ? 1 : 0);
  // Book 1 has read chapters below 19,950, so chapters 19,950 to 20,000 are unread, 51 in all.
  for (int p = 1; p <= kBigBookChapters; ++p) chapter(1, p, p < kBigBookChapters - 50 ? 1 : 0);
  sqlite3_finalize(cat);
  sqlite3_finalize(book);
  sqlite3_finalize(ch);
  exec(db, "COMMIT");
  sqlite3_close(db);
  // Book 1 is the first row inserted into a new table, so its id is 1.
  return 1;
}

double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Takes the vector by value and sorts the copy. With the seven samples used here it returns index
// 3, the fourth smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Waits until widget w has painted once more.
class PaintWatch : public QObject {
 public:
  // The watch is installed as an event filter on `w`. Returning false lets every event, paint
  // included, still reach the widget. `painted` never goes back to false, so each measurement
  // makes a new watch.
  explicit PaintWatch(QWidget* w) { w->installEventFilter(this); }
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
  void wait() {
    while (!painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
};

}  // namespace

int main(int argc, char** argv) {
  gui::WebPage::registerScheme();
  QApplication app(argc, argv);
  QString shots;
  // --shots counts only when a value follows it; if it is given twice, the last value wins.
  for (int i = 1; i + 1 < argc; ++i)
    if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--shots"))
      shots = QString::fromLocal8Bit(argv[i + 1]);

  // The folder name carries the process id; remove_all clears anything left under that name before
  // seeding.
  const stdfs::path root = stdfs::temp_directory_path() / ("tomeloft-bench-" + std::to_string(::getpid()));
  stdfs::remove_all(root);
  const library::Id bigBook = seed(root);

  gui::MainWindow::Options o;
  o.paths = fs::AppPaths(root);
  o.keyFile = root / "secret.key";
  o.systemHotKeys = false;
  o.showTray = false;

  // Start to first paint: the window is built, shown and painted; then the
  // first timer tick (100 ms after the loop starts) opens the library and
  // draws the shelf, which is painted again.
  QElapsedTimer start;
  start.start();
  auto* w = new gui::MainWindow(o);
  const double built = ms(start);
  // The watch goes on before show(), so the first paint cannot be missed.
  PaintWatch firstPaint(w->panes().bookshelf->view()->viewport());
  w->show();
  firstPaint.wait();
  const double painted = ms(start);
  bool drawn = false;
  QObject::connect(&w->events(), &gui::ShellEvents::startupFinished, [&] { drawn = true; });
  while (!drawn) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  PaintWatch shelfPaint(w->panes().bookshelf->view()->viewport());
  // The update forces one more paint after start-up, so shelfShown includes drawing the filled
  // shelf.
  w->panes().bookshelf->view()->viewport()->update();
  shelfPaint.wait();
  const double shelfShown = ms(start);

  // The shelf drawing alone (drawbookpanel), repeated.
  std::vector<double> shelf;
  // Each of the seven runs times drawbookpanel plus the viewport repaint that follows it; the
  // median is printed.
  for (int i = 0; i < 7; ++i) {
    QElapsedTimer t;
    t.start();
    w->panes().bookshelf->drawbookpanel();
    PaintWatch p(w->panes().bookshelf->view()->viewport());
    w->panes().bookshelf->view()->viewport()->update();
    p.wait();
    shelf.push_back(ms(t));
  }

  // Opening the big book: the chapter list fills and paints.
  gui::ShelfNode* node = w->panes().bookshelf->getbn(bigBook);
  w->setCurrentBook(bigBook, node->item.name, node);
  // Switches to pane 4, the one saved as tomeloft-pane4.png below, before the chapter list is
  // drawn.
  w->topbpClick(4);
  std::vector<double> mulu;
  for (int i = 0; i < 7; ++i) {
    QElapsedTimer t;
    t.start();
    w->panes().chapters->drawmulu(library::ChapterOrder::Paix);
    PaintWatch p(w->panes().chapters->mululv()->viewport());
    w->panes().chapters->mululv()->viewport()->update();
    p.wait();
    mulu.push_back(ms(t));
  }
  // The model's row count after the last drawmulu is printed next to the chapter count.
  const int rows = w->panes().chapters->muluModel()->size();
  // Of which the library query alone.
  std::vector<double> query;
  for (int i = 0; i < 7; ++i) {
    QElapsedTimer t;
    t.start();
    // The same query timed without any widget work; its result is discarded.
    auto chapters = w->db()->shownChapters(bigBook, library::ChapterOrder::Paix);
    query.push_back(ms(t));
  }

  std::printf("main window built:                      %8.1f ms\n", built);
  std::printf("start to first paint (empty shelf):     %8.1f ms\n", painted);
  std::printf("start to shelf of %d books painted:   %8.1f ms (includes the 100 ms start-up tick)\n", kBooks,
              shelfShown);
  std::printf("drawbookpanel, %d books / %d categories: %8.1f ms median (goal < 100)\n", kBooks, kCategories,
              median(shelf));
  std::printf("drawmulu, %d chapters (%d rows):     %8.1f ms median (goal < 200)\n", kBigBookChapters, rows,
              median(mulu));
  std::printf("  of which the library query:           %8.1f ms median\n", median(query));

  // Runs the event loop for 300 ms in slices of up to 50 ms, so pending layout and paints finish
  // before a grab.
  auto settle = [] {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
  };
  if (!shots.isEmpty()) {
    w->topbpClick(1);
    auto* model = w->panes().bookshelf->model();
    // Expands the first category under the shelf model's root so its books show in the shot.
    w->panes().bookshelf->view()->expand(model->indexOf(model->root()->children.front().get()));
    settle();
    w->grab().save(shots + QStringLiteral("/tomeloft-pane1.png"));
    w->topbpClick(3);
    settle();
    w->grab().save(shots + QStringLiteral("/tomeloft-pane3.png"));
    w->topbpClick(4);
    // Selects a row three from the end of the chapter list.
    w->panes().chapters->mululv()->selectOnly(rows - 3);
    settle();
    w->grab().save(shots + QStringLiteral("/tomeloft-pane4.png"));
  }
  // The window is deleted before its folder is removed.
  delete w;
  stdfs::remove_all(root);
  return 0;
}
