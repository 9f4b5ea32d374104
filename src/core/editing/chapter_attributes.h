#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/library_types.h"

namespace tml::library {
class LibraryDb;
}

namespace tml::editing {

// The attributes dialog's mode, which is also its save button's caption.
enum class AttributesMode { Modify, Add, Insert };

// "修改", "新增", "插入".
std::string_view modeCaption(AttributesMode mode);

struct ChapterFields {
  std::string zhangjieName;
  std::string fenjuanName;
  std::string zhangjieUrl;
};

enum class AttributesOutcome {
  EmptyName,  // "章节名称不可为空!", the dialog stays open, nothing stored
  Failed,     // "操作失败!", the dialog stays open
  Saved,      // close the dialog
};

inline constexpr std::string_view kEmptyNameNotice = "章节名称不可为空!";
inline constexpr std::string_view kFailedNotice = "操作失败!";

struct AttributesResult {
  AttributesOutcome outcome = AttributesOutcome::Failed;
  // Add and insert: the new chapter's row as read back, for the chapter list.
  std::optional<library::Chapter> added;
  // Insert: whether the new chapter took the selected chapter's place (the
  // list then moves its row before the selected one). A failed move leaves
  // the new chapter at the end, as an added one.
  bool moved = false;
};

// The dialog's save button. Modify stores the fields on target; add appends a
// chapter to the book (largest paix + 1); insert appends one and moves it
// before target, which moves target and the chapters after it one place down.
// Modify and insert need a target. With storing off (a pane that does not
// edit the library) nothing is stored and the dialog just closes.
AttributesResult saveChapterAttributes(library::LibraryDb& db, AttributesMode mode, library::Id bookId,
                                       std::optional<library::Id> target, const ChapterFields& fields,
                                       bool storing = true);

}  // namespace tml::editing
