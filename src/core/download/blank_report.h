#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "download/blank_reason.h"
#include "library/library_types.h"

namespace tml::download {

// What the user is told about the chapters a job left blank: the reasons
// the worker gives, in the few groups that tell the user what to do.
enum class BlankGroup {
  NoRule,           // no site rule: add one
  FetchFailed,      // the page did not come (also a host given up): try again later
  EmptyAfterRules,  // the page came, the rules gave no text (also rules that gave up): look at the rule
  SoftBlock,        // the site asked us to slow down: try again later, more slowly
  Other,            // the library or the disk failed, or working on the page did
};
inline constexpr int kBlankGroupCount = 5;

BlankGroup blankGroupOf(BlankReason reason);
// "无规则", "下载失败", "规则后为空", "疑似限流", "其他".
std::string_view blankGroupText(BlankGroup group);

// Gathered from a job's chapterBlank events. A chapter reported twice counts
// once, under its last reason; zhangjieId 0 (the whole book: its table of
// contents, its rule, its library) is kept apart from the chapters.
class BlankReport {
 public:
  void add(library::Id zhangjieId, BlankReason reason);
  void clear() { *this = {}; }

  int blankChapters() const { return static_cast<int>(m_chapters.size()); }
  int count(BlankGroup group) const { return m_counts[static_cast<std::size_t>(group)]; }
  std::optional<BlankGroup> bookProblem() const { return m_book; }

  // The groups with their counts, in group order: "无规则1，下载失败2".
  std::string groupsText() const;
  // One line short enough for the status bar: "更新完成，3章空白：无规则1，下载失败2",
  // "更新完成，目录下载失败，…", or "更新完成，没有空白章节".
  std::string text() const;

 private:
  std::map<library::Id, BlankGroup> m_chapters;
  std::array<int, kBlankGroupCount> m_counts{};
  std::optional<BlankGroup> m_book;
};

}  // namespace tml::download
