#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fs/app_paths.h"

namespace tml::search {

// The search-rule editor's list as a working copy of db/searchset.dat: one
// row per search rule, ticked when its site is searched, in search order.
// The window shows rows() and turns clicks into these operations.
class SearchSetEditor {
 public:
  struct Row {
    std::string name;     // wn, GBK
    std::string address;  // s0, GBK
    std::string key;      // s1, GBK
    bool ticked = false;
    bool selected = false;
  };

  static constexpr std::string_view kSaved = "搜索配置保存成功！";

  const std::vector<Row>& rows() const { return m_rows; }

  // 刷新重置: the rows of the stored selection that name a rule come first in
  // their stored order with their stored ticks; every other rule follows in
  // pack order, ticked only when the selection text is empty.
  void refresh(std::string_view searchBlock, std::string_view selection);
  // The same from the program folder's rule pack and db/searchset.dat.
  void refresh(const fs::AppPaths& paths);
  // The selection text of the rows as shown (what 保存 writes, 上传 sends).
  std::string selectionText() const;
  // 保存: writes the selection text and marks the search list for rebuilding.
  std::error_code save(const fs::AppPaths& paths) const;

  // 按启用排序: ticked rows first, each group keeping its order.
  void sortByEnabled();
  void setAllTicked(bool on);  // 全选
  void invertTicks();          // 反选
  void setTicked(std::size_t row, bool on);
  void select(std::size_t row);
  // Find: the first row whose name or address contains text (UTF-8,
  // case-sensitive) becomes the only selected row; nothing for empty text or
  // no match.
  std::optional<std::size_t> find(std::string_view textUtf8);
  // A click on a column header (0 网站, 1 地址): sorts by that column without
  // regard to ASCII letter case, other bytes by their GBK value. The direction
  // alternates with every click on either column, descending first.
  void sortByColumn(int column);
  bool nextSortDescending() const { return m_descendingNext; }
  // A drag from row `from` dropped on row `onto`: the row moves to just
  // before it, with its tick and selection. Same row or no row: nothing.
  void moveRow(std::size_t from, std::size_t onto);

 private:
  std::vector<Row> m_rows;
  bool m_descendingNext = true;
};

// 下载: the selection a tmlf_getsearchset.php reply carries, its lines ended
// by CR LF; nothing unless the reply holds "<ok>". The text is the part
// between the first "<searchset>" and the first "</searchset>", empty when
// either is missing.
std::optional<std::string> searchsetFromReply(std::string_view reply);
// The same for a selection already taken out of a reply: its lines (split at
// CR LF, CR or LF) each ended by CR LF; no line for a trailing break.
std::string selectionFileText(std::string_view text);

}  // namespace tml::search
