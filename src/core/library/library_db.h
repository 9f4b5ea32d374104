#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/db_result.h"
#include "library/library_types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tml::fs {
class AppPaths;
}

namespace tml::library {

// The notice the user sees when the library cannot be opened.
inline constexpr std::string_view kConnectionFailedNotice = "连接数据库失败!";

// Makes an empty library file (the installation's db/book.dat) from the
// built-in schema. Refuses to touch an existing file. The file appears
// complete or not at all.
[[nodiscard]] bool createLibraryFile(const std::filesystem::path& file, std::string* error = nullptr);

// One connection to the library database db/book.dat.
//
// Each thread that runs statements opens its own LibraryDb on the same file
// (the user-interface thread one, the download worker another); an object is
// used by one thread at a time. SQLite's WAL journal lets readers run beside a
// writer, and a busy timeout makes a writer wait for the other's commit
// instead of failing.
//
// Every statement binds its values and commits on its own, except inside a
// WriteTransaction.
// Results: a failed DbResult (or false) means the statement failed and
// lastError() says why. A lookup that may find no row returns an inner
// std::optional that is empty when nothing matched.
class LibraryDb {
 public:
  // ReadOnly connections never write, not even the journal's side files, so
  // they work in a program folder the user may only read; every statement
  // that writes fails on them.
  enum class Access { ReadWrite, ReadOnly };

  // connectioncreat: opens the existing library file; never creates one.
  // Returns null when the file is missing, cannot be opened or is not a
  // library (the caller shows "连接数据库失败!").
  [[nodiscard]] static std::unique_ptr<LibraryDb> connectioncreat(const fs::AppPaths& paths,
                                                                  std::string* error = nullptr);
  [[nodiscard]] static std::unique_ptr<LibraryDb> open(const std::filesystem::path& file,
                                                       std::string* error = nullptr,
                                                       Access access = Access::ReadWrite);

  // connectionend: closing the connection; failures are ignored.
  ~LibraryDb();
  LibraryDb(const LibraryDb&) = delete;
  LibraryDb& operator=(const LibraryDb&) = delete;

  // The reason of the last failure, for diagnostics (never shown to the user).
  const std::string& lastError() const { return m_error; }

  // A write transaction taken at once (BEGIN IMMEDIATE): no other connection
  // writes until it ends, so what it reads stays true for what it writes.
  // Rolled back when it ends without commit.
  class WriteTransaction {
   public:
    explicit WriteTransaction(LibraryDb& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    bool active() const { return m_active; }
    [[nodiscard]] bool commit();

   private:
    LibraryDb& m_db;
    bool m_active = false;
  };

  // Categories, ordered by paix.
  [[nodiscard]] DbResult<std::vector<Category>> categories();
  // The typeid of the category with this name (ASCII case ignored); with
  // exceptTypeId, only among the other categories (renaming).
  [[nodiscard]] DbResult<std::optional<Id>> categoryIdByName(std::string_view name,
                                                             std::optional<Id> exceptTypeId = {});
  // Appends a category (largest paix + 1) and returns its typeid.
  [[nodiscard]] DbResult<Id> insertCategory(std::string_view name);
  [[nodiscard]] bool renameCategory(Id typeId, std::string_view name);
  // Deletes the category row only; its books are the caller's to delete first.
  [[nodiscard]] bool deleteCategory(Id typeId);
  [[nodiscard]] DbResult<std::optional<std::int64_t>> categoryPaix(Id typeId);
  // Drag and drop of category s onto category t: s ends up just before t.
  // False when the statement failed or either category is gone.
  [[nodiscard]] bool moveCategory(Id s, Id t);

  // The books of a category ordered by paix, each with its unread count.
  [[nodiscard]] DbResult<std::vector<Book>> booksOfCategory(Id typeId);
  [[nodiscard]] DbResult<std::optional<Book>> book(Id bookId);
  // Shown chapters with readstate 0.
  [[nodiscard]] DbResult<std::int64_t> unreadCount(Id bookId);
  // Name and author compare without ASCII case, the address exactly.
  [[nodiscard]] DbResult<bool> bookExists(std::string_view bookName, std::string_view authorName,
                                          std::string_view muluUrl);
  // Appends a book (largest paix over all books + 1); returns its bookid.
  // Books are added through addBook (add_book.h), which checks them first.
  [[nodiscard]] DbResult<Id> insertBook(Id typeId, std::string_view bookName, std::string_view authorName,
                                        std::string_view muluUrl, DownType downType = DownType::updated);
  [[nodiscard]] bool updateBook(Id bookId, Id typeId, std::string_view bookName, std::string_view authorName,
                                std::string_view muluUrl, int downType);
  [[nodiscard]] DbResult<std::optional<std::int64_t>> bookPaix(Id bookId);
  // Drag and drop of book s onto book t: s ends up just before t, in t's category.
  [[nodiscard]] bool moveBook(Id s, Id t);
  // Drag and drop of a book onto a category: it becomes that category's last book.
  [[nodiscard]] bool moveBookToCategory(Id bookId, Id typeId);
  // The book's row only; see deleteChaptersOfBook and deleteBookFiles.
  [[nodiscard]] bool deleteBook(Id bookId);
  [[nodiscard]] bool deleteChaptersOfBook(Id bookId);

  // The newest shown chapters of all books ("最新更新"): addtime descending,
  // then paix descending.
  [[nodiscard]] DbResult<std::vector<LatestChapter>> latestChapters(int limit = 100);
  // Shown chapters of a book in one of the chapter list's orders.
  [[nodiscard]] DbResult<std::vector<Chapter>> shownChapters(Id bookId, ChapterOrder order);
  // Filtered ("过滤") chapters of a book, by paix.
  [[nodiscard]] DbResult<std::vector<Chapter>> filteredChapters(Id bookId);
  [[nodiscard]] DbResult<std::optional<Chapter>> chapter(Id bookId, Id zhangjieId);

  // The chapter's readstate; a missing chapter reads as 0 (unread).
  [[nodiscard]] DbResult<int> readState(Id bookId, Id zhangjieId);
  [[nodiscard]] bool setReadState(Id bookId, Id zhangjieId, int state);
  [[nodiscard]] bool setReadState(Id bookId, const std::vector<Id>& zhangjieIds, int state);
  // Every chapter of the book, filtered ones included.
  [[nodiscard]] bool setReadStateAll(Id bookId, int state);

  [[nodiscard]] DbResult<std::optional<std::int64_t>> chapterPaix(Id bookId, Id zhangjieId);
  // Drag and drop in the chapter list: chapter s ends up just before chapter t.
  // False when the statement failed or either chapter is not the book's.
  [[nodiscard]] bool zjmovesql(Id bookId, Id s, Id t);
  // Renumbering after a sort: the chapter at index i of the list gets paix i + 1.
  [[nodiscard]] bool zjpaixsql(Id bookId, const std::vector<Id>& zhangjieIdsInOrder);
  // Every chapter of the book with this exact address gets the paix.
  [[nodiscard]] bool setChapterPaixByUrl(Id bookId, std::string_view zhangjieUrl, std::int64_t paix);

  // Largest paix of all the book's chapters, filtered ones included; 0 when it has none.
  [[nodiscard]] DbResult<std::int64_t> largestChapterPaix(Id bookId);
  // Returns the new zhangjieid.
  [[nodiscard]] DbResult<Id> insertChapter(const NewChapter& chapter);
  // Inserts the chapters in order and returns how many went in. Many rows go
  // in one statement, which a merge of a long table of contents needs: a
  // statement per row costs more than the row. A group whose statement fails
  // is tried row by row, so that one bad row costs only itself.
  [[nodiscard]] std::size_t insertChapters(std::span<const NewChapter> chapters);
  // The chapter inserted last (largest zhangjieid).
  [[nodiscard]] DbResult<std::optional<Chapter>> newestChapter(Id bookId);
  // The first chapter (by zhangjieid) with exactly this address.
  [[nodiscard]] DbResult<std::optional<Chapter>> chapterByUrl(Id bookId, std::string_view zhangjieUrl);
  // The addresses of all the book's chapters, filtered ones included, in no
  // particular order: one read instead of a lookup per address for a merge.
  [[nodiscard]] DbResult<std::vector<std::string>> chapterUrls(Id bookId);
  [[nodiscard]] bool updateChapterNames(Id bookId, Id zhangjieId, std::string_view zhangjieName,
                                        std::string_view fenjuanName);
  [[nodiscard]] bool updateChapterNamesAndUrl(Id bookId, Id zhangjieId, std::string_view zhangjieName,
                                              std::string_view fenjuanName, std::string_view zhangjieUrl);
  // False when the chapter is not (or no longer) in the library.
  DbResult<bool> setZishutongji(Id bookId, Id zhangjieId, std::int64_t count);
  [[nodiscard]] bool hideChapter(Id bookId, Id zhangjieId);
  [[nodiscard]] bool deleteChapter(Id bookId, Id zhangjieId);

  // Chapters to download, by paix: the shown chapters without text, or the
  // shown chapters among the given ids (with or without text).
  [[nodiscard]] DbResult<std::vector<Chapter>> blankChapters(Id bookId);
  // How many chapters shownChapters and blankChapters would give.
  struct ChapterCounts {
    std::int64_t shown = 0;
    std::int64_t blank = 0;
  };
  [[nodiscard]] DbResult<ChapterCounts> chapterCounts(Id bookId);
  [[nodiscard]] DbResult<std::vector<Chapter>> chaptersAmong(Id bookId, const std::vector<Id>& zhangjieIds);

  // Reading order of shown chapters (by paix, ties by zhangjieid). Next and
  // previous skip every chapter that shares the current chapter's paix.
  [[nodiscard]] DbResult<std::optional<Chapter>> firstShownChapter(Id bookId);
  [[nodiscard]] DbResult<std::optional<Chapter>> firstUnreadShownChapter(Id bookId);
  [[nodiscard]] DbResult<std::optional<Chapter>> nextShownChapter(Id bookId, Id zhangjieId);
  [[nodiscard]] DbResult<std::optional<Chapter>> previousShownChapter(Id bookId, Id zhangjieId);

 private:
  explicit LibraryDb(sqlite3* db);

  class Statement;
  sqlite3_stmt* prepared(const char* sql);
  template <class... Args>
  Statement statement(const char* sql, const Args&... args);
  template <class... Args>
  bool run(const char* sql, const Args&... args);
  template <class T, class Read, class... Args>
  DbResult<std::vector<T>> rows(Read read, const char* sql, const Args&... args);
  template <class T, class Read, class... Args>
  DbResult<std::optional<T>> firstRow(Read read, const char* sql, const Args&... args);
  bool fail(std::string_view what);

  sqlite3* m_db = nullptr;
  // Keyed by the address of the statement's literal text: one entry per call site.
  std::unordered_map<const char*, sqlite3_stmt*> m_statements;
  std::string m_error;
};

}  // namespace tml::library
