/*
 * Tests LibraryDb against real SQLite files, from opening and creating a library through chapter
 * ordering, paix numbering and unread counts to concurrent writers. The sql and query helpers open
 * the file with SQLite directly, so a test can plant rows or read columns no LibraryDb call
 * exposes. Some tests hook SQLite itself, an auto extension to capture a connection's handle and a
 * WAL hook to run another writer in the middle of an insert, to reach states one thread alone
 * could not produce.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include "library_fixture.h"

namespace stdfs = std::filesystem;
using namespace tml::library;
using tml::library::test::LibraryTest;

namespace {

// Every path under dir, recursively; comparing two listings shows whether anything was created or
// deleted.
std::set<std::string> listing(const stdfs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : stdfs::recursive_directory_iterator(dir)) names.insert(e.path().string());
  return names;
}

// Runs raw SQL on the library file, for what no program statement does
// (back-dating a chapter, planting a foreign table).
void sql(const stdfs::path& file, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The busy timeout, in milliseconds, lets this connection wait for a LibraryDb writer instead of
  // failing at once.
  sqlite3_busy_timeout(db, 5000);
  char* msg = nullptr;
  // sqlite3_exec runs every statement in text, so several can be joined with semicolons.
  int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &msg);
  EXPECT_EQ(rc, SQLITE_OK) << (msg ? msg : "");
  // sqlite3_free accepts null, so this is right whether or not an error message was set.
  sqlite3_free(msg);
  sqlite3_close(db);
}

// The rows of a query, each row's columns joined with "|".
std::vector<std::string> query(const stdfs::path& file, const std::string& text) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // The st check keeps a failed prepare from stepping a null statement; that failure was already
  // reported above.
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      if (i) row += '|';
      const auto* v = sqlite3_column_text(st, i);
      // NULL columns come out empty, so a row such as "6|" does not tell a NULL address from an
      // empty one.
      row += v ? reinterpret_cast<const char*>(v) : "";
    }
    out.push_back(row);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

}  // namespace

TEST(LibraryOpen, RefusesWhatIsNotALibraryAndCreatesNothing) {
  struct Case {
    const char* name;
    void (*prepare)(const tml::test::TempProgramFolder&);
  };
  // The cases go from no file at all to a valid SQLite file holding only a book_type table, so
  // refusal cannot rest on the file merely opening.
  const Case cases[] = {
      {"missing file", [](const auto&) {}},
      {"missing db folder", [](const auto& f) { stdfs::remove_all(f / "db"); }},
      {"text file", [](const auto& f) { f.write("db/book.dat", "这不是数据库\r\n"); }},
      {"empty file", [](const auto& f) { f.write("db/book.dat", ""); }},
      {"foreign database",
       [](const auto& f) { sql(f / "db/book.dat", "CREATE TABLE book_type (typeid INTEGER PRIMARY KEY);"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tml::test::TempProgramFolder folder;
    c.prepare(folder);
    // The listing and bytes are taken first, so the test can see that connectioncreat created no
    // file and left book.dat as it was.
    const auto before = listing(folder.path());
    const std::string bytesBefore = folder.read("db/book.dat");
    std::string error;
    auto db = LibraryDb::connectioncreat(tml::fs::AppPaths(folder.path()), &error);
    EXPECT_FALSE(db);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(listing(folder.path()), before);
    EXPECT_EQ(folder.read("db/book.dat"), bytesBefore);
  }
}

TEST(LibraryOpen, AnOldLibraryWithRepeatedAddressesOpensAndGainsTheUniqueIndex) {
  tml::test::TempProgramFolder folder;
  const tml::fs::AppPaths paths(folder.path());
  const stdfs::path file = paths.libraryFile();
  // createLibraryFile writes the current schema; the sql call then drops the unique index to get
  // back the older one.
  ASSERT_TRUE(createLibraryFile(file));
  // The schema before addresses were unique per book, filled as two programs
  // merging one table of contents at once left it.
  sql(file,
      "DROP INDEX book_zhangjie_unique_url;"
      "INSERT INTO book_zhangjie (zhangjieid, bookid, zhangjieurl, zishutongji, shifuxianshi, readstate) "
      "VALUES"
      " (1, 1, 'http://x.test/1', 5, 1, 0),"        // downloaded: keeps the address
      " (2, 1, 'http://x.test/1', 0, 1, 0),"        // blank copy: nothing to keep
      " (3, 1, 'http://x.test/2', 0, 0, 0),"        // blank, filtered out
      " (4, 1, 'http://x.test/2', 0, 1, 0),"        // blank, shown: the shown one keeps it
      " (5, 1, 'http://x.test/3', 7, 1, 0),"        // both downloaded: the older keeps the address,
      " (6, 1, 'http://x.test/3', 9, 1, 1),"        // the other keeps its text
      " (7, 1, '', 3, 1, 0), (8, 1, '', 4, 1, 0),"  // imported chapters have no address
      " (9, 2, 'http://x.test/1', 0, 1, 0);");      // the same address in another book
  // Text files exist for rows 1, 5 and 6, the ones with a nonzero zishutongji.
  for (const char* f : {"book/1/1.txt", "book/1/5.txt", "book/1/6.txt"}) folder.write(f, "正文\r\n");

  std::string error;
  auto db = LibraryDb::open(file, &error);
  ASSERT_TRUE(db) << error;
  // Rows 2 and 3 are gone, blank copies of an address another row keeps. Row 6 stays with its
  // address emptied because it has text, rows 7 and 8 keep their empty addresses, and row 9 keeps
  // its address since it is in another book.
  const std::vector<std::string> want = {
      "1|http://x.test/1", "4|http://x.test/2", "5|http://x.test/3", "6|", "7|", "8|", "9|http://x.test/1"};
  EXPECT_EQ(query(file, "SELECT zhangjieid, zhangjieurl FROM book_zhangjie ORDER BY zhangjieid"), want);
  // The text files of the kept rows are left as they were.
  for (const char* f : {"book/1/1.txt", "book/1/5.txt", "book/1/6.txt"})
    EXPECT_EQ(folder.read(f), "正文\r\n");
  // Row 6 keeps its readstate and zishutongji; only its address changed.
  EXPECT_EQ(query(file, "SELECT readstate, zishutongji FROM book_zhangjie WHERE zhangjieid = 6"),
            std::vector<std::string>{"1|9"});

  // From now on an address is one chapter per book, and opening again changes nothing.
  NewChapter again;
  again.bookId = 1;
  again.zhangjieUrl = "http://x.test/1";
  // The same address again in book 1 is refused by the index open created.
  EXPECT_FALSE(db->insertChapter(again));
  db.reset();
  // Reopening an upgraded file leaves its rows unchanged.
  ASSERT_TRUE(LibraryDb::open(file));
  EXPECT_EQ(query(file, "SELECT zhangjieid, zhangjieurl FROM book_zhangjie ORDER BY zhangjieid"), want);
}

TEST(LibraryOpen, CreateLibraryFileNeverReplacesAFile) {
  tml::test::TempProgramFolder folder;
  folder.write("db/book.dat", "user data");
  std::string error;
  // An existing file, even one that is not a database, is left untouched and the call fails.
  EXPECT_FALSE(createLibraryFile(folder / "db/book.dat", &error));
  EXPECT_EQ(folder.read("db/book.dat"), "user data");
  // A missing parent folder also fails, and no folder is made for it.
  EXPECT_FALSE(createLibraryFile(folder / "nofolder/book.dat", &error));
  EXPECT_EQ(listing(folder.path()).size(), 5u);  // config db book skins db/book.dat
}

TEST(LibraryOpen, ReadOnlyReadsAFolderNobodyMayWriteTo) {
  tml::test::TempProgramFolder folder;
  const stdfs::path file = folder / "db/book.dat";
  ASSERT_TRUE(createLibraryFile(file));
  {
    auto db = LibraryDb::open(file);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->insertCategory("玄幻"));
  }
  // With the file read-only and its folder closed to new entries, only a connection that writes
  // nothing can succeed.
  stdfs::permissions(file, stdfs::perms(0444));
  stdfs::permissions(folder / "db", stdfs::perms(0555));
  const auto before = listing(folder.path());

  // Root may write anywhere, so the connections are tried by nobody, in a
  // child; its exit code names the first check that failed.
  const pid_t child = ::fork();
  if (child == 0) {
    // As root the child drops to an unprivileged group and user, group first because setgid is no
    // longer permitted once setuid has given up root.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    std::string error;
    // Access::ReadOnly must open and read the category written above.
    auto reader = LibraryDb::open(file, &error, LibraryDb::Access::ReadOnly);
    if (!reader) ::_exit(11);
    auto categories = reader->categories();
    if (!categories || categories->size() != 1 || (*categories)[0].typeName != "玄幻") ::_exit(12);
    // Writing through the read-only connection fails.
    if (reader->insertCategory("都市")) ::_exit(13);
    // Opening the same file without ReadOnly fails here.
    if (LibraryDb::open(file, &error)) ::_exit(14);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code, 10 to 14, names the child's first failing check.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child exit " << WEXITSTATUS(status);
  // Nothing appeared in the folder, so the read-only connection left no side files.
  EXPECT_EQ(listing(folder.path()), before);
  // Gives the folder its write permission back so the temporary folder can be removed.
  stdfs::permissions(folder / "db", stdfs::perms(0755));
}

TEST_F(LibraryTest, NewRowsTakeTheDefaultsTheProgramRelies) {
  Id typeId = db->insertCategory("玄幻").value();
  Id bookId = addBook(typeId);
  Id c = addChapter(bookId, 1);
  auto row = db->chapter(bookId, c).value().value();
  EXPECT_EQ(row.zishutongji, 0);
  EXPECT_EQ(row.readState, 0);
  EXPECT_EQ(row.shifuxianshi, 1);
  // addTime is text in "YYYY-MM-DD hh:mm:ss" form.
  EXPECT_TRUE(std::regex_match(row.addTime, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << row.addTime;
  EXPECT_EQ(db->book(bookId).value()->downType, 0);
}

TEST_F(LibraryTest, QuotesAndOtherTextComeBackUnchanged) {
  // Each text must come back byte for byte through every insert and lookup, quotes, an SQL-like
  // string and the empty string included.
  const std::string texts[] = {"It's",
                               "say \"hi\"",
                               "'; DROP TABLE book_list; --",
                               "混合'引号\"与中文",
                               "http://x.test/a?b='1'&c=\"2\"",
                               ""};
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    Id typeId = db->insertCategory(t + "类").value();
    Id bookId = db->insertBook(typeId, t, t + "著", t).value();
    auto book = db->book(bookId).value().value();
    EXPECT_EQ(book.bookName, t);
    EXPECT_EQ(book.authorName, t + "著");
    EXPECT_EQ(book.muluUrl, t);
    EXPECT_TRUE(db->bookExists(t, t + "著", t).value());
    EXPECT_EQ(db->categoryIdByName(t + "类").value(), typeId);
    NewChapter nc{bookId, t, t, t, std::nullopt, 0};
    Id c = db->insertChapter(nc).value();
    auto ch = db->chapterByUrl(bookId, t).value().value();
    EXPECT_EQ(ch.zhangjieId, c);
    EXPECT_EQ(ch.zhangjieName, t);
    EXPECT_EQ(ch.fenjuanName, t);
  }
  // One category per text: no insert, not even the one holding DROP TABLE, changed or removed
  // other rows.
  EXPECT_EQ(db->categories().value().size(), std::size(texts));
}

TEST_F(LibraryTest, NamesCompareWithoutAsciiCaseAndAddressesExactly) {
  Id abc = db->insertCategory("Fantasy").value();
  Id other = db->insertCategory("其他").value();
  EXPECT_EQ(db->categoryIdByName("FANTASY").value(), abc);
  // A trailing space gives no match: the lookup compares the given text as it is, without
  // trimming.
  EXPECT_EQ(db->categoryIdByName("fantasy ").value(), std::nullopt);
  // Renaming: the category's own name is no conflict, another's is.
  EXPECT_EQ(db->categoryIdByName("fantasy", abc).value(), std::nullopt);
  EXPECT_EQ(db->categoryIdByName("FANTASY", other).value(), abc);

  db->insertBook(abc, "Douluo", "Tang", "http://X.test/Book/").value();
  EXPECT_TRUE(db->bookExists("DOULUO", "tang", "http://X.test/Book/").value());
  // Addresses compare exactly, so the lowercased address misses.
  EXPECT_FALSE(db->bookExists("Douluo", "Tang", "http://x.test/book/").value());
  EXPECT_FALSE(db->bookExists("Douluo", "Tang2", "http://X.test/Book/").value());
}

TEST_F(LibraryTest, NewRowsGetTheLargestPaixPlusOneDespiteGaps) {
  // A book without chapters gives 0, so its first chapter gets 1.
  EXPECT_EQ(db->largestChapterPaix(99).value(), 0);
  Id t1 = db->insertCategory("a").value();
  Id t2 = db->insertCategory("b").value();
  Id t3 = db->insertCategory("c").value();
  // Deleting t2 leaves a gap at 2; the next category gets 3 + 1 = 4, not the free 2.
  ASSERT_TRUE(db->deleteCategory(t2));
  EXPECT_EQ(db->categoryPaix(t1).value(), 1);
  EXPECT_EQ(db->categoryPaix(t3).value(), 3);
  EXPECT_EQ(db->categoryPaix(db->insertCategory("d").value()).value(), 4);

  // Books number over all categories.
  Id b1 = addBook(t1, "一");
  Id b2 = addBook(t3, "二");
  Id b3 = addBook(t1, "三");
  // b1, b2 and b3 get 1, 2 and 3 though b2 is in another category, so book paix counts over all
  // books.
  EXPECT_EQ(db->bookPaix(b2).value(), 2);
  EXPECT_EQ(db->bookPaix(b3).value(), 3);

  // Chapters number within their book, filtered ones included.
  NewChapter nc;
  nc.bookId = b1;
  std::vector<Id> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(db->insertChapter(nc).value());
  addChapter(b2, 40);
  ASSERT_TRUE(db->hideChapter(b1, ids[4]));
  ASSERT_TRUE(db->deleteChapter(b1, ids[1]));
  ASSERT_TRUE(db->deleteChapter(b1, ids[3]));
  // The five chapters got paix 1 to 5. Deleting the 2nd and 4th leaves gaps, but the hidden 5th
  // still counts, so the largest is 5 and the next chapter gets 6.
  EXPECT_EQ(db->largestChapterPaix(b1).value(), 5);
  EXPECT_EQ(db->chapterPaix(b1, db->insertChapter(nc).value()).value(), 6);
  ASSERT_TRUE(db->deleteChaptersOfBook(b1));
  // Once all of b1's chapters are deleted, numbering starts again at 1.
  EXPECT_EQ(db->chapterPaix(b1, db->insertChapter(nc).value()).value(), 1);
  // b2's explicit paix 40 is unaffected by anything done to b1.
  EXPECT_EQ(db->largestChapterPaix(b2).value(), 40);
}

// The handle of the next connection opened: SQLite hands every new connection
// to its registered extensions, so a test can hook a LibraryDb it cannot see into.
sqlite3* g_opened = nullptr;
// An auto-extension entry point: while registered, SQLite calls it for each connection opened in
// the process, so it keeps the latest handle.
int captureConnection(sqlite3* db, const char**, const void*) {
  g_opened = db;
  return SQLITE_OK;
}

// Runs `between` on the first commit of a connection: the write lock is free
// again, but the inserting call has not read its new id back yet.
struct AfterCommit {
  std::function<void()> between;
  // A WAL hook, called after each commit on the connection it is set on; exchange empties between,
  // so the action runs at most once.
  static int hook(void* self, sqlite3*, const char*, int) {
    auto* me = static_cast<AfterCommit*>(self);
    if (auto f = std::exchange(me->between, nullptr)) f();
    return SQLITE_OK;
  }
};

TEST_F(LibraryTest, NewIdIsTheInsertedRowsOwnEvenWithAnotherWriter) {
  std::string error;
  // Registered only around the open of mine, so the handle captured is mine's, not the fixture's
  // or the worker's.
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(&captureConnection));
  auto mine = LibraryDb::connectioncreat(paths, &error);
  sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&captureConnection));
  ASSERT_TRUE(mine) << error;
  sqlite3* handle = std::exchange(g_opened, nullptr);
  ASSERT_NE(handle, nullptr);
  auto worker = LibraryDb::connectioncreat(paths, &error);
  ASSERT_TRUE(worker) << error;

  const Id typeId = db->insertCategory("分类").value();
  const Id bookId = addBook(typeId, "书");

  // Each insert through `mine` is followed, before it reads its new id back, by
  // an insert of the same kind through the worker, which takes a larger id.
  struct Case {
    const char* what;
    std::function<DbResult<Id>(LibraryDb&, const std::string&)> insert;
    std::function<std::string(LibraryDb&, Id)> nameOf;
  };
  const Case cases[] = {
      {"category", [](LibraryDb& d, const std::string& name) { return d.insertCategory(name); },
       [](LibraryDb& d, Id id) {
         for (const Category& k : d.categories().value())
           if (k.typeId == id) return k.typeName;
         return std::string();
       }},
      {"book",
       [&](LibraryDb& d, const std::string& name) {
         return d.insertBook(typeId, name, "作者", "http://y.test/");
       },
       [](LibraryDb& d, Id id) { return d.book(id).value().value_or(Book{}).bookName; }},
      {"chapter",
       [&](LibraryDb& d, const std::string& name) {
         NewChapter c;
         c.bookId = bookId;
         c.zhangjieName = name;
         return d.insertChapter(c);
       },
       [&](LibraryDb& d, Id id) { return d.chapter(bookId, id).value().value_or(Chapter{}).zhangjieName; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DbResult<Id> theirs;
    AfterCommit after{[&] { theirs = c.insert(*worker, "他的"); }};
    // The hook is set on mine's handle only, so just mine's commit starts the worker's insert, and
    // it is cleared at once after.
    sqlite3_wal_hook(handle, &AfterCommit::hook, &after);
    const DbResult<Id> own = c.insert(*mine, "我的");
    sqlite3_wal_hook(handle, nullptr, nullptr);
    // If the hook never fired, theirs stays empty and this fails.
    ASSERT_TRUE(own && theirs) << "the worker did not insert in between";
    // The worker's id is the larger, so if mine read back the newest id in the table rather than
    // its own row's, nameOf below would give "他的".
    EXPECT_GT(*theirs, *own);
    EXPECT_EQ(c.nameOf(*mine, *own), "我的");
    EXPECT_EQ(c.nameOf(*worker, *theirs), "他的");
  }
}

TEST_F(LibraryTest, UnreadCountCountsShownUnreadChaptersOnly) {
  Id typeId = db->insertCategory("分类").value();
  Id b = addBook(typeId, "甲");
  Id other = addBook(typeId, "乙");
  std::vector<Id> c;
  for (int i = 1; i <= 6; ++i) c.push_back(addChapter(b, i));
  addChapter(other, 1);
  ASSERT_TRUE(db->setReadState(b, c[0], 1));
  ASSERT_TRUE(db->hideChapter(b, c[1]));                             // unread but filtered
  ASSERT_TRUE(db->setReadState(b, std::vector<Id>{c[2], c[3]}, 1));  // read
  // Of six chapters c0, c2 and c3 are read and c1 is hidden, which leaves c4 and c5: 2.
  EXPECT_EQ(db->unreadCount(b).value(), 2);
  auto books = db->booksOfCategory(typeId).value();
  ASSERT_EQ(books.size(), 2u);
  EXPECT_EQ(books[0].bookId, b);
  EXPECT_EQ(books[0].unreadCount, 2);
  EXPECT_EQ(books[1].unreadCount, 1);

  EXPECT_EQ(db->readState(b, c[0]).value(), 1);
  EXPECT_EQ(db->readState(b, 12345).value(), 0);  // a missing chapter reads as unread
  // c[0] belongs to b, so under other it is not found and reads as 0.
  EXPECT_EQ(db->readState(other, c[0]).value(), 0);

  ASSERT_TRUE(db->setReadStateAll(b, 1));
  EXPECT_EQ(db->unreadCount(b).value(), 0);
  ASSERT_TRUE(db->setReadStateAll(b, 0));
  // setReadStateAll reaches the hidden chapter too, yet unreadCount still leaves it out: 6 − 1 =
  // 5.
  EXPECT_EQ(db->unreadCount(b).value(), 5);
  EXPECT_EQ(db->chapter(b, c[1]).value()->readState, 0);  // the filtered one too
  EXPECT_EQ(db->unreadCount(other).value(), 1);
}

TEST_F(LibraryTest, LatestChaptersAreTheHundredNewestShownOnes) {
  Id typeId = db->insertCategory("分类").value();
  Id a = addBook(typeId, "甲");
  Id b = addBook(typeId, "乙");
  // 150 shown chapters, one second apart; two books share each second so
  // that ties fall back to paix descending.
  for (int i = 0; i < 150; ++i) addChapter(i % 2 ? a : b, i);
  // Chapter paix i gets second i/2 after the base, so pairs such as 148 (乙) and 149 (甲) tie on
  // addtime and fall back to paix descending; the newest 100 are then paix 149 down to 50.
  sql(paths.libraryFile(),
      "UPDATE book_zhangjie SET addtime = datetime('2024-01-01 00:00:00', '+' || (paix / 2) || ' seconds')");
  // A filtered chapter newer than all others stays out.
  Id hidden = addChapter(a, 1000);
  ASSERT_TRUE(db->hideChapter(a, hidden));

  auto latest = db->latestChapters().value();
  ASSERT_EQ(latest.size(), 100u);
  for (size_t i = 0; i < latest.size(); ++i) {
    const Chapter& c = latest[i].chapter;
    EXPECT_EQ(c.paix, 149 - static_cast<std::int64_t>(i));
    EXPECT_EQ(latest[i].bookName, c.bookId == a ? "甲" : "乙");
  }
  // The argument caps the number of rows.
  EXPECT_EQ(db->latestChapters(5).value().size(), 5u);
}

TEST_F(LibraryTest, ChapterListOrdersBreakTiesByChapterId) {
  Id b = addBook(db->insertCategory("分类").value());
  Id c1 = addChapter(b, 3, "http://x.test/2");
  // A book holds an address once, so equal addresses are chapters without one.
  Id c2 = addChapter(b, 1);
  Id c3 = addChapter(b, 3);
  Id hidden = addChapter(b, 2, "http://x.test/0");
  ASSERT_TRUE(db->hideChapter(b, hidden));
  ASSERT_TRUE(db->updateChapterNames(b, c1, "B", "卷"));
  ASSERT_TRUE(db->updateChapterNames(b, c2, "B", "卷"));
  ASSERT_TRUE(db->updateChapterNames(b, c3, "A", "卷"));
  sql(paths.libraryFile(),
      "UPDATE book_zhangjie SET addtime = '2999-01-01 00:00:00' WHERE zhangjieid = " + std::to_string(c1));

  // Traced: by paix c2 (1) comes first and c1 and c3 tie on 3, broken by id. By name "A" (c3)
  // comes first and c1, c2 tie on "B". By addtime c1 is far in the future, so it comes last after
  // c2 and c3. By address the empty ones, c2 and c3, come before c1.
  EXPECT_EQ(shownIds(b, ChapterOrder::Paix), (std::vector<Id>{c2, c1, c3}));
  EXPECT_EQ(shownIds(b, ChapterOrder::Name), (std::vector<Id>{c3, c1, c2}));
  EXPECT_EQ(shownIds(b, ChapterOrder::AddTime), (std::vector<Id>{c2, c3, c1}));
  EXPECT_EQ(shownIds(b, ChapterOrder::Url), (std::vector<Id>{c2, c3, c1}));
  // filteredChapters lists only the hidden chapter.
  auto filtered = db->filteredChapters(b).value();
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_EQ(filtered[0].zhangjieId, hidden);
}

TEST_F(LibraryTest, ReadingOrderSkipsFilteredAndEqualPaix) {
  Id b = addBook(db->insertCategory("分类").value());
  EXPECT_EQ(db->firstShownChapter(b).value(), std::nullopt);
  Id c1 = addChapter(b, 1);
  Id c2 = addChapter(b, 2);
  Id c2b = addChapter(b, 2);  // shares paix 2 with c2
  Id hidden = addChapter(b, 3);
  Id c4 = addChapter(b, 4);
  ASSERT_TRUE(db->hideChapter(b, hidden));
  ASSERT_TRUE(db->setReadState(b, std::vector<Id>{c1, c2}, 1));

  auto id = [](const auto& r) { return r.value() ? r.value()->zhangjieId : 0; };
  EXPECT_EQ(id(db->firstShownChapter(b)), c1);
  // c2b shares paix 2 with the read c2 but is unread itself, so it is the first unread one.
  EXPECT_EQ(id(db->firstUnreadShownChapter(b)), c2b);
  EXPECT_EQ(id(db->nextShownChapter(b, c1)), c2);
  // A step goes to a different paix, taking the nearest chapter in (paix, id) order: forward from
  // c1 is c2, the lower id of paix 2, backward from c4 is c2b, the higher id; the other chapter of
  // the pair and the hidden one are skipped.
  EXPECT_EQ(id(db->nextShownChapter(b, c2)), c4);
  EXPECT_EQ(id(db->nextShownChapter(b, c4)), 0);
  EXPECT_EQ(id(db->previousShownChapter(b, c4)), c2b);
  EXPECT_EQ(id(db->previousShownChapter(b, c2b)), c1);
  EXPECT_EQ(id(db->previousShownChapter(b, c1)), 0);
  // An unknown chapter id has no next chapter.
  EXPECT_EQ(id(db->nextShownChapter(b, 999)), 0);
}

TEST_F(LibraryTest, ChaptersToDownloadAreShownAndInPaixOrder) {
  Id b = addBook(db->insertCategory("分类").value());
  Id c1 = addChapter(b, 5);
  Id c2 = addChapter(b, 2);
  Id c3 = addChapter(b, 9);
  Id hidden = addChapter(b, 1);
  ASSERT_TRUE(db->hideChapter(b, hidden));
  ASSERT_TRUE(db->setZishutongji(b, c1, 1234));
  auto ids = [](const std::vector<Chapter>& v) {
    std::vector<Id> out;
    for (const auto& c : v) out.push_back(c.zhangjieId);
    return out;
  };
  // Blank chapters are the shown ones with zishutongji 0, in paix order: c2 (2) then c3 (9); c1
  // was given 1234.
  EXPECT_EQ(ids(db->blankChapters(b).value()), (std::vector<Id>{c2, c3}));
  // chaptersAmong returns the shown chapters among the given ids in paix order, whatever order
  // they were asked in, and drops the hidden one.
  EXPECT_EQ(ids(db->chaptersAmong(b, {c3, c1, hidden}).value()), (std::vector<Id>{c1, c3}));
  EXPECT_TRUE(db->chaptersAmong(b, {}).value().empty());
  EXPECT_EQ(db->chapter(b, c1).value()->zishutongji, 1234);
  // The counts are those of the lists: the hidden chapter is in neither.
  const auto counts = db->chapterCounts(b).value();
  EXPECT_EQ(counts.shown, 3);
  EXPECT_EQ(counts.blank, 2);
  // A book id without chapters gives zero counts.
  EXPECT_EQ(db->chapterCounts(b + 1).value().shown, 0);
}

TEST_F(LibraryTest, ChapterLookupsAndUpdatesStayInTheirBook) {
  Id typeId = db->insertCategory("分类").value();
  Id a = addBook(typeId, "甲");
  Id b = addBook(typeId, "乙");
  Id ca = addChapter(a, 1, "http://x.test/1.html");
  Id cb = addChapter(b, 1, "http://x.test/1.html");
  Id newest = addChapter(a, 0, "http://x.test/0.html");
  EXPECT_EQ(db->chapterByUrl(b, "http://x.test/1.html").value()->zhangjieId, cb);
  // Address lookups are exact and confined to the given book.
  EXPECT_EQ(db->chapterByUrl(a, "http://X.test/1.html").value(), std::nullopt);
  EXPECT_EQ(db->newestChapter(a).value()->zhangjieId, newest);

  // Only book a's chapter gets paix 7, though book b holds the same address.
  ASSERT_TRUE(db->setChapterPaixByUrl(a, "http://x.test/1.html", 7));
  EXPECT_EQ(db->chapterPaix(a, ca).value(), 7);
  EXPECT_EQ(db->chapterPaix(b, cb).value(), 1);
  // A chapter id of another book is not touched.
  ASSERT_TRUE(db->updateChapterNamesAndUrl(a, cb, "x", "y", "z"));
  EXPECT_EQ(db->chapter(b, cb).value()->zhangjieName, "第1章");
  ASSERT_TRUE(db->updateChapterNamesAndUrl(b, cb, "新名", "新卷", "http://x.test/n.html"));
  auto c = db->chapter(b, cb).value().value();
  EXPECT_EQ(c.zhangjieName, "新名");
  EXPECT_EQ(c.fenjuanName, "新卷");
  EXPECT_EQ(c.zhangjieUrl, "http://x.test/n.html");
  EXPECT_EQ(db->chapter(a, cb).value(), std::nullopt);
}

TEST_F(LibraryTest, AnAddressIsOneChapterPerBook) {
  Id typeId = db->insertCategory("分类").value();
  Id a = addBook(typeId, "甲");
  Id b = addBook(typeId, "乙");
  Id first = addChapter(a, 1, "http://x.test/1.html");
  addChapter(b, 1, "http://x.test/1.html");
  NewChapter same;
  same.bookId = a;
  same.zhangjieUrl = "http://x.test/1.html";
  // The same address twice in one book is refused; the same address in book b was allowed.
  EXPECT_FALSE(db->insertChapter(same));
  same.zhangjieUrl = "http://x.test/1.HTML";  // addresses compare exactly
  EXPECT_TRUE(db->insertChapter(same));
  // Chapters without an address are not bound by it.
  addChapter(a, 2);
  addChapter(a, 3);
  // The refused insert left the first chapter as the holder of the address.
  EXPECT_EQ(db->chapterByUrl(a, "http://x.test/1.html").value()->zhangjieId, first);
}

TEST_F(LibraryTest, BookChangesAndDeletion) {
  Id t1 = db->insertCategory("一").value();
  Id t2 = db->insertCategory("二").value();
  Id b = addBook(t1, "甲");
  Id keep = addBook(t1, "乙");
  addChapter(b, 1);
  Id kept = addChapter(keep, 1);
  ASSERT_TRUE(db->updateBook(b, t2, "新名", "新作者", "http://n.test/", 1));
  auto book = db->book(b).value().value();
  EXPECT_EQ(book.typeId, t2);
  EXPECT_EQ(book.bookName, "新名");
  EXPECT_EQ(book.authorName, "新作者");
  EXPECT_EQ(book.muluUrl, "http://n.test/");
  EXPECT_EQ(book.downType, 1);
  ASSERT_TRUE(db->renameCategory(t2, "二改"));
  // t2 was the second category made, so it is at index 1.
  EXPECT_EQ(db->categories().value()[1].typeName, "二改");

  ASSERT_TRUE(db->deleteBook(b));
  ASSERT_TRUE(db->deleteChaptersOfBook(b));
  EXPECT_EQ(db->book(b).value(), std::nullopt);
  EXPECT_TRUE(db->shownChapters(b, ChapterOrder::Paix).value().empty());
  EXPECT_TRUE(db->booksOfCategory(t2).value().empty());
  // The chapters of other books are untouched.
  EXPECT_EQ(db->chapter(keep, kept).value()->bookId, keep);
}

TEST_F(LibraryTest, UiThreadAndWorkerWriteConcurrentlyWithoutLockFailures) {
  Id typeId = db->insertCategory("分类").value();
  Id uiBook = addBook(typeId, "界面");
  Id workerBook = addBook(typeId, "下载");
  for (int i = 1; i <= 200; ++i) addChapter(uiBook, i);

  std::string workerError;
  int workerFailures = 0;
  // The worker opens its own connection on its own thread; each connection here is used by one
  // thread only.
  std::thread worker([&] {
    auto wdb = LibraryDb::connectioncreat(paths, &workerError);
    if (!wdb) {
      ++workerFailures;
      return;
    }
    for (int i = 0; i < 400; ++i) {
      NewChapter nc;
      nc.bookId = workerBook;
      nc.zhangjieName = "章";
      auto id = wdb->insertChapter(nc);
      // 400 inserts, each followed by an update, while the UI thread also writes, so a busy
      // database must make a write wait rather than fail.
      if (!id || !wdb->setZishutongji(workerBook, *id, 100 + i)) {
        workerError = wdb->lastError();
        ++workerFailures;
      }
    }
  });
  int uiFailures = 0;
  std::string uiError;
  // Twenty rounds alternate read state 0 and 1, read counts and lists, and call zjmovesql with the
  // last and first shown ids.
  for (int round = 0; round < 20; ++round) {
    bool ok = db->setReadStateAll(uiBook, round % 2) && db->unreadCount(workerBook).has_value() &&
              db->booksOfCategory(typeId).has_value() && db->latestChapters().has_value();
    auto ids = shownIds(uiBook);
    // uiBook has 200 shown chapters, so back and front always exist.
    ok = ok && db->zjmovesql(uiBook, ids.back(), ids.front());
    if (!ok) {
      uiError = db->lastError();
      ++uiFailures;
    }
  }
  worker.join();
  EXPECT_EQ(workerFailures, 0) << workerError;
  EXPECT_EQ(uiFailures, 0) << uiError;
  EXPECT_EQ(db->blankChapters(workerBook).value().size(), 0u);
  // The worker's chapters got paix 1 to 400 without a failure.
  EXPECT_EQ(db->largestChapterPaix(workerBook).value(), 400);
  // zjmovesql kept all 200 chapters shown.
  EXPECT_EQ(shownIds(uiBook).size(), 200u);
}
