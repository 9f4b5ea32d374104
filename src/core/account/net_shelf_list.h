#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "account/net_shelf.h"

namespace tml::account {

inline constexpr std::string_view kDeleteTickedConfirm = "确认要删除选中书籍？操作后需保存才能生效！";
inline constexpr std::string_view kDeleteAllConfirm = "确认要删除全部书籍？操作后需保存才能生效！";
inline constexpr std::string_view kNoMatch = "没有符合条件的记录!";

// Which way the next header click sorts. One per window kind for the whole
// run (the first click of a run sorts descending), so the window keeps it
// outside the list, which lives only as long as the window.
struct SortToggle {
  bool nextDescending = true;
};

// The working copy of the network shelf in the window "我的网络书架": rows
// with a tick and one selected row. The window draws it and turns clicks into
// these calls; changes reach the service only through "保存" (books()).
class NetShelfList {
 public:
  struct Row {
    NetBook book;
    bool ticked = false;
  };
  enum Column { bookName = 0, authorName = 1, typeName = 2, muluUrl = 3 };

  const std::vector<Row>& rows() const { return m_rows; }
  std::optional<std::size_t> selected() const { return m_selected; }
  void select(std::optional<std::size_t> row);

  // "刷新": the list becomes the service's entries, none ticked, none selected.
  void reset(std::vector<NetBook> books);
  void clear() { reset({}); }

  void setTicked(std::size_t row, bool ticked);
  void tickAll(bool ticked);  // "全选"
  void invertTicks();         // "反选"
  void removeTicked();        // "删除" after its confirmation

  // The entries in list order ("保存", "下载全部") and the ticked ones ("下载").
  std::vector<NetBook> books() const;
  std::vector<NetBook> tickedBooks() const;

  // The find box: the next row after the selected one whose name or author
  // holds text (case-sensitive), wrapping round to the selected row itself.
  // Returns whether one was found (and selected); an empty text does nothing
  // and reports found, since no message is due.
  bool find(std::string_view text);

  // A header click: sorts every row by the column's text, ASCII case ignored
  // and other bytes by their GBK value, in the toggle's direction, then flips it.
  void sortBy(Column column, SortToggle& toggle);

  // A drag from row `from` dropped on row `onto`: the row moves to just before
  // it with its tick and selection. Returns false (nothing moved) for the same
  // row or a row out of range (empty space).
  bool move(std::size_t from, std::size_t onto);

 private:
  std::vector<Row> m_rows;
  std::optional<std::size_t> m_selected;
};

}  // namespace tml::account
