#pragma once

// The statement helpers the LibraryDb files share: one cached, bound
// statement per SQL text, and the readers of whole rows. Only the library's
// own files include this.

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "library/library_db.h"

namespace tml::library {

namespace detail {

inline std::string idList(const std::vector<Id>& ids) {
  // The ids travel as one bound JSON array that json_each() unpacks, so one
  // cached statement serves lists of any length. Statements that take such a
  // list write "+bookid": the unary plus keeps SQLite from walking the whole
  // book's index, so it looks each listed id up by its key instead.
  std::string json = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) json += ',';
    json += std::to_string(ids[i]);
  }
  json += ']';
  return json;
}

}  // namespace detail

class LibraryDb::Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
  Statement(Statement&& other) noexcept
      : m_stmt(std::exchange(other.m_stmt, nullptr)), m_bindRc(other.m_bindRc) {}
  Statement& operator=(Statement&&) = delete;
  ~Statement() {
    // A cached statement left un-reset would keep its read snapshot open.
    if (m_stmt) {
      sqlite3_reset(m_stmt);
      sqlite3_clear_bindings(m_stmt);
    }
  }

  bool valid() const { return m_stmt != nullptr; }

  void bind(int index, std::int64_t value) { note(sqlite3_bind_int64(m_stmt, index, value)); }
  void bind(int index, std::string_view value) {
    // An empty view may have no data pointer, which SQLite would bind as NULL.
    const char* data = value.data() ? value.data() : "";
    note(sqlite3_bind_text64(m_stmt, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  void bind(int index, const std::string& value) { bind(index, std::string_view(value)); }
  void bind(int index, const char* value) { bind(index, std::string_view(value)); }
  void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }

  int step() { return m_bindRc != SQLITE_OK ? m_bindRc : sqlite3_step(m_stmt); }

  std::int64_t int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
  std::string text(int column) const {
    const auto* p = sqlite3_column_text(m_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(m_stmt, column))
             : std::string();
  }

 private:
  void note(int rc) {
    if (rc != SQLITE_OK && m_bindRc == SQLITE_OK) m_bindRc = rc;
  }

  sqlite3_stmt* m_stmt;
  int m_bindRc = SQLITE_OK;
};

namespace detail {

#define TML_CHAPTER_COLUMNS                                                                             \
  "zhangjieid, bookid, zhangjiename, fenjuanname, zhangjieurl, paix, zishutongji, addtime, readstate, " \
  "shifuxianshi"

template <class S>
Chapter readChapter(const S& st) {
  Chapter c;
  c.zhangjieId = st.int64(0);
  c.bookId = st.int64(1);
  c.zhangjieName = st.text(2);
  c.fenjuanName = st.text(3);
  c.zhangjieUrl = st.text(4);
  c.paix = st.int64(5);
  c.zishutongji = st.int64(6);
  c.addTime = st.text(7);
  c.readState = static_cast<int>(st.int64(8));
  c.shifuxianshi = static_cast<int>(st.int64(9));
  return c;
}

#define TML_BOOK_COLUMNS "bookid, typeid, bookname, authorname, muluurl, downtype, paix"

template <class S>
Book readBook(const S& st) {
  Book b;
  b.bookId = st.int64(0);
  b.typeId = st.int64(1);
  b.bookName = st.text(2);
  b.authorName = st.text(3);
  b.muluUrl = st.text(4);
  b.downType = static_cast<int>(st.int64(5));
  b.paix = st.int64(6);
  return b;
}

inline const auto readId = [](const auto& st) { return st.int64(0); };
inline const auto readChapterRow = [](const auto& st) { return readChapter(st); };

}  // namespace detail

template <class... Args>
inline LibraryDb::Statement LibraryDb::statement(const char* sql, const Args&... args) {
  Statement st(prepared(sql));
  if (st.valid()) {
    int index = 0;
    (st.bind(++index, args), ...);
  }
  return st;
}

template <class... Args>
bool LibraryDb::run(const char* sql, const Args&... args) {
  Statement st = statement(sql, args...);
  if (!st.valid()) return false;
  int rc = st.step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return fail(sql);
  return true;
}

template <class T, class Read, class... Args>
DbResult<std::vector<T>> LibraryDb::rows(Read read, const char* sql, const Args&... args) {
  Statement st = statement(sql, args...);
  if (!st.valid()) return std::nullopt;
  std::vector<T> out;
  for (;;) {
    int rc = st.step();
    if (rc == SQLITE_DONE) return out;
    if (rc != SQLITE_ROW) {
      fail(sql);
      return std::nullopt;
    }
    out.push_back(read(st));
  }
}

template <class T, class Read, class... Args>
DbResult<std::optional<T>> LibraryDb::firstRow(Read read, const char* sql, const Args&... args) {
  Statement st = statement(sql, args...);
  if (!st.valid()) return std::nullopt;
  int rc = st.step();
  if (rc == SQLITE_ROW) return std::optional<T>(read(st));
  if (rc == SQLITE_DONE) return std::optional<T>();
  fail(sql);
  return std::nullopt;
}

}  // namespace tml::library
