// tomeloft-cli book ...: the library and the download worker without a window.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli_common.h"
#include "commands.h"
#include "download/blank_report.h"
#include "download/downloader.h"
#include "download/update_all.h"
#include "fs/app_paths.h"
#include "library/add_book.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "rules/site_rule.h"
#include "settings/settings_table.h"
#include "text/codec.h"
#include "text/printable.h"
#include "text/readtxt.h"
#include "text/web_address.h"

namespace tml::cli {

namespace {

library::Id parseId(const std::string& text, const char* what) {
  library::Id id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size() || id <= 0) {
    failWith(std::string("不是有效的") + what + "编号: " + text, 2);
  }
  return id;
}

library::Book bookOf(library::LibraryDb& db, library::Id bookId) {
  auto book = db.book(bookId);
  if (!book) failReading(db);
  if (!*book) failWith("没有编号为 " + std::to_string(bookId) + " 的小说", 2);
  return **book;
}

// Why chapters stayed blank in one update: per reason, how many and what
// failed for the first of them. Id 0 stands for the whole book.
struct BlankCount {
  int chapters = 0;
  bool wholeBook = false;
  std::string firstDetail;
};
using BlankCounts = std::map<download::BlankReason, BlankCount>;

struct UpdateOutcome {
  int stored = 0;
  BlankCounts blank;
  download::BlankReport report;
};

// Shows the worker's status texts as one progress line on stderr and waits
// for each worker to end.
class ProgressLine : public download::DownloadEvents {
 public:
  explicit ProgressLine(std::string bookName) : m_book(std::move(bookName)), m_tty(::isatty(2)) {}

  void setBook(std::string name) {
    std::lock_guard lock(m_mutex);
    m_book = std::move(name);
    m_outcome = {};
  }
  // The worker only leaves its status here and goes on; wait() writes it
  // out, a few times a second. A terminal shows one line, so only the newest
  // status is written there; a log gets every line, in order, in fewer writes.
  void downloadStatus(download::WorkerId, const std::string& text) override {
    std::lock_guard lock(m_mutex);
    if (m_tty) m_pending.clear();
    m_pending.push_back(text);
  }
  void chapterStored(download::WorkerId, library::Id, std::int64_t) override {
    std::lock_guard lock(m_mutex);
    ++m_outcome.stored;
  }
  void chapterBlank(download::WorkerId, library::Id zhangjieId, download::BlankReason reason,
                    const std::string& detail) override {
    std::lock_guard lock(m_mutex);
    m_outcome.report.add(zhangjieId, reason);
    BlankCount& count = m_outcome.blank[reason];
    if (count.chapters == 0 && !count.wholeBook) count.firstDetail = detail;
    if (zhangjieId == 0) {
      count.wholeBook = true;
    } else {
      ++count.chapters;
    }
  }
  void libraryBusy(download::WorkerId) override {
    std::lock_guard lock(m_mutex);
    m_busy = true;
  }
  bool libraryWasBusy() {
    std::lock_guard lock(m_mutex);
    return m_busy;
  }
  void downloadFinished(download::WorkerId id) override {
    std::lock_guard lock(m_mutex);
    m_finished = id;
    m_cv.notify_all();
  }

  // Waits for the worker, writing its statuses meanwhile, runs enddown and
  // returns what the update did.
  UpdateOutcome wait(download::Downloader& downloader) {
    static constexpr std::chrono::milliseconds kRefresh{100};
    std::unique_lock lock(m_mutex);
    for (;;) {
      const bool finished = m_cv.wait_for(lock, kRefresh, [&] { return m_finished != 0; });
      writePending(lock);
      if (finished) break;
    }
    const download::WorkerId id = std::exchange(m_finished, 0);
    if (m_tty) std::fprintf(stderr, "\r\033[K");
    UpdateOutcome outcome = std::exchange(m_outcome, {});
    lock.unlock();
    (void)downloader.enddown(id);
    return outcome;
  }

 private:
  // Writes the statuses left since the last time, with the lock let go.
  void writePending(std::unique_lock<std::mutex>& lock) {
    if (m_pending.empty()) return;
    std::vector<std::string> texts;
    texts.swap(m_pending);
    const std::string book = download::status::book(m_book);
    lock.unlock();
    std::string out;
    for (const std::string& text : texts) {
      const std::string line = field(book + "  " + text);
      if (m_tty) {
        out += "\r\033[K" + line;
      } else {
        out += line + '\n';
      }
    }
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
    lock.lock();
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::string m_book;
  std::vector<std::string> m_pending;  // statuses not written yet
  const bool m_tty;
  UpdateOutcome m_outcome;
  bool m_busy = false;
  download::WorkerId m_finished = 0;
};

[[noreturn]] void failAdding(library::AddBookOutcome outcome, const std::string& dbError) {
  switch (outcome) {
    case library::AddBookOutcome::missingName:
      failWith("小说名称不能为空", 2);
    case library::AddBookOutcome::missingCategory:
      failWith("分类不能为空", 2);
    case library::AddBookOutcome::badAddress:
      failWith("目录地址必须以 http:// 或 https:// 开头", 2);
    case library::AddBookOutcome::duplicate:
      failWith("该小说已经在书架上", 2);
    default:
      failWith("添加小说失败: " + dbError);
  }
}

struct Updater {
  fs::AppPaths paths;
  library::LibraryDb& db;
  // The program folder's options: the worker fetches through the proxy set there.
  std::unique_ptr<settings::SettingsTable> settings = programSettings(paths);
  rules::SiteRuleStore store;
  ProgressLine progress{""};
  const bool waitForLibrary;
  download::Downloader downloader;

  // Without waitForLibrary, another program downloading into the same folder
  // ends the command with a failure instead of a wait.
  // threads > 0 overrides the downthreads option for this run.
  Updater(fs::AppPaths p, library::LibraryDb& library, bool wait, int threads)
      : paths(std::move(p)),
        db(library),
        waitForLibrary(wait),
        downloader(workerEnv(paths, store, settings.get(), wait, threads), progress) {
    store.load(paths.rulePackFile());
  }

  static download::WorkerEnv workerEnv(const fs::AppPaths& paths, const rules::SiteRuleStore& store,
                                       const settings::SettingsTable* settings, bool wait, int threads) {
    download::WorkerEnv env{paths, &store, settings,
                            wait ? download::WhenLibraryBusy::wait : download::WhenLibraryBusy::giveUp};
    if (threads > 0) {
      env.pace = download::downloadPace(settings);
      env.pace->threads = threads;
    }
    return env;
  }

  // Updates the book, prints its line and says on stderr why chapters stayed
  // blank. False when anything failed; chapters that the rules cut down to
  // nothing are the site's business and count as done.
  bool update(const library::Book& book) {
    progress.setBook(book.bookName);
    progress.downloadStatus(0, download::status::kStart);
    if (!downloader.start({book.bookId, book.bookName, download::DownMode::Full, book.muluUrl, {}})) {
      failWith("另一个下载仍在进行");
    }
    const UpdateOutcome outcome = progress.wait(downloader);
    if (progress.libraryWasBusy() && !waitForLibrary) {
      failWith("另一个程序正在更新此书库，请稍后再试，或加 --wait 等待它完成");
    }
    const auto counts = db.chapterCounts(book.bookId);
    if (!counts) failReading(db);
    std::cout << book.bookId << "\t" << field(book.bookName) << "\t章节 " << counts->shown << "\t本次下载 "
              << outcome.stored << "\t空白 " << counts->blank << std::endl;
    // The same grouped counts the window's status bar shows after a job; on
    // stderr with the reasons, so that stdout keeps one line per book.
    if (outcome.report.blankChapters() > 0)
      std::cerr << field("《" + book.bookName + "》" + outcome.report.text()) << std::endl;
    bool ok = true;
    for (const auto& [reason, count] : outcome.blank) {
      std::string line = "《" + book.bookName + "》";
      if (count.wholeBook) line += "目录";
      if (count.chapters > 0)
        line += (count.wholeBook ? "和 " : " ") + std::to_string(count.chapters) + " 章";
      line += ": " + std::string(download::blankReasonText(reason)) + ": " + count.firstDetail;
      if (download::isFailure(reason)) {
        warn(line);
        ok = false;
      } else {
        std::cerr << field(line) << std::endl;
      }
    }
    return ok;
  }
};

void addBook(const std::string& home, const std::string& name, const std::string& author,
             const std::string& url, const std::string& category) {
  const library::NewBook book{name, author, url, category};
  // Bad input is told before the library is opened.
  if (auto problem = library::newBookProblem(book)) failAdding(*problem, "");
  const fs::AppPaths paths = programFolder(home);
  auto db = openLibrary(paths);
  const auto added = library::addBook(*db, book, library::CategoryPolicy::create);
  if (added.outcome != library::AddBookOutcome::added) failAdding(added.outcome, db->lastError());
  std::cout << added.bookId << "\n";
}

void listBooks(const std::string& home) {
  const fs::AppPaths paths = programFolder(home);
  auto db = openLibrary(paths, library::LibraryDb::Access::ReadOnly);
  auto categories = db->categories();
  if (!categories) failReading(*db);
  for (const auto& c : *categories) {
    auto books = db->booksOfCategory(c.typeId);
    if (!books) failReading(*db);
    for (const auto& b : *books) {
      std::cout << b.bookId << "\t" << field(c.typeName) << "\t" << field(b.bookName) << "\t"
                << field(b.authorName) << "\t" << field(b.muluUrl) << "\t" << b.unreadCount << "\n";
    }
  }
}

void listChapters(const std::string& home, const std::string& bookText, bool blankOnly) {
  const fs::AppPaths paths = programFolder(home);
  auto db = openLibrary(paths, library::LibraryDb::Access::ReadOnly);
  const library::Book book = bookOf(*db, parseId(bookText, "小说"));
  if (blankOnly) {
    // The chapters a download would fetch: shown, and no text yet.
    auto blank = db->blankChapters(book.bookId);
    if (!blank) failReading(*db);
    for (const auto& c : *blank)
      std::cout << c.zhangjieId << "\t" << field(c.zhangjieName) << "\t" << field(c.zhangjieUrl) << "\n";
    return;
  }
  auto chapters = db->shownChapters(book.bookId, library::ChapterOrder::Paix);
  if (!chapters) failReading(*db);
  for (const auto& c : *chapters) {
    std::cout << c.zhangjieId << "\t" << c.paix << "\t" << field(c.zhangjieName) << "\t"
              << field(c.fenjuanName) << "\t" << field(c.zhangjieUrl) << "\t" << c.zishutongji << "\t"
              << c.readState << "\n";
  }
}

void updateBooks(const std::string& home, const std::string& bookText, bool all, bool wait, int threads) {
  if (all == !bookText.empty()) failWith("请给出一个小说编号或 --all", 2);
  const fs::AppPaths paths = programFolder(home);
  auto db = openLibrary(paths);
  bool ok = true;
  if (!all) {
    const library::Book book = bookOf(*db, parseId(bookText, "小说"));
    ok = Updater(paths, *db, wait, threads).update(book);
  } else {
    auto nodes = download::shelfOrder(*db);
    if (!nodes) failReading(*db);
    Updater updater(paths, *db, wait, threads);
    std::size_t downindex = 0;
    while (auto next = download::nextUpdateAllIndex(*nodes, downindex)) {
      downindex = *next;
      ok = updater.update(bookOf(*db, (*nodes)[*next].id)) && ok;
    }
  }
  if (!ok) throw CLI::RuntimeError(1);  // each reason has had its line
}

void chapterText(const std::string& home, const std::string& bookText, const std::string& chapterText) {
  const fs::AppPaths paths = programFolder(home);
  auto db = openLibrary(paths, library::LibraryDb::Access::ReadOnly);
  const library::Id bookId = parseId(bookText, "小说");
  const library::Id chapterId = parseId(chapterText, "章节");
  auto chapter = db->chapter(bookId, chapterId);
  if (!chapter) failReading(*db);
  if (!*chapter) failWith("小说 " + bookText + " 没有编号为 " + chapterText + " 的章节", 2);
  std::cout << text::printableText(
      text::gbkToUtf8(text::readtxt(library::chapterTextPath(paths, bookId, chapterId))));
}

}  // namespace

void registerBookCommands(CLI::App& app, const CommandBase& base) {
  auto* book = app.add_subcommand("book", "书架上的小说：添加、列出、更新、读取章节");
  book->require_subcommand(1);

  auto* add = book->add_subcommand("add", "添加一本小说（不下载）");
  auto name = std::make_shared<std::string>();
  auto author = std::make_shared<std::string>();
  auto url = std::make_shared<std::string>();
  auto category = std::make_shared<std::string>();
  add->add_option("--name", *name, "小说名称")->required();
  add->add_option("--author", *author, "作者")->required();
  add->add_option("--url", *url, "目录地址")->required();
  add->add_option("--category", *category, "分类")->required();
  add->callback([=] { addBook(base.home(), *name, *author, *url, *category); });

  auto* list = book->add_subcommand("list", "列出书架：编号、分类、名称、作者、目录地址、未读章节数");
  list->callback([=] { listBooks(base.home()); });

  auto* chapters = book->add_subcommand("chapters", "列出章节：编号、排序、名称、分卷、地址、字数、已读");
  auto bookId = std::make_shared<std::string>();
  chapters->add_option("ID", *bookId, "小说编号")->required();
  auto blankOnly = std::make_shared<bool>(false);
  chapters->add_flag("--blank", *blankOnly, "只列出空白章节（还没有正文的）：编号、名称、地址");
  chapters->callback([=] { listChapters(base.home(), *bookId, *blankOnly); });

  auto* update = book->add_subcommand("update", "更新一本小说，或用 --all 更新全部");
  auto updateId = std::make_shared<std::string>();
  auto all = std::make_shared<bool>(false);
  update->add_option("ID", *updateId, "小说编号");
  update->add_flag("--all", *all, "按书架顺序更新全部小说（跳过不再更新的）");
  auto wait = std::make_shared<bool>(false);
  update->add_flag("--wait", *wait, "另一个程序正在更新此书库时等待它完成，而不是失败");
  auto threads = std::make_shared<int>(0);
  update->add_option("--threads", *threads, "同时下载的章节数（1 到 8），只用于这一次，不改设置")
      ->check(CLI::Range(download::DownloadPace::kMinThreads, download::DownloadPace::kMaxThreads));
  update->callback([=] { updateBooks(base.home(), *updateId, *all, *wait, *threads); });

  auto* text = book->add_subcommand("text", "输出一章的文本（UTF-8）");
  auto textBook = std::make_shared<std::string>();
  auto textChapter = std::make_shared<std::string>();
  text->add_option("ID", *textBook, "小说编号")->required();
  text->add_option("CHAPTERID", *textChapter, "章节编号")->required();
  text->callback([=] { chapterText(base.home(), *textBook, *textChapter); });
}

}  // namespace tml::cli
