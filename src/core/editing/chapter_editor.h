#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "library/library_types.h"

namespace tml::fs {
class AppPaths;
}

namespace tml::library {
class LibraryDb;
}

namespace tml::editing {

// The chapter editor's find and replace. Searching is an exact, case-sensitive
// comparison; text and offsets are UTF-8 bytes (the dialog converts its own
// positions). An empty find text never matches, so "replace all" cannot loop.

struct TextRange {
  std::size_t start = 0;
  std::size_t length = 0;
  bool operator==(const TextRange&) const = default;
};

// "找不到 '" + find + "'", the message when a search finds nothing.
std::string notFoundMessage(std::string_view find);

// Find next: the first occurrence that starts at or after selectionEnd (the
// end of the current selection, or the cursor).
std::optional<TextRange> findNext(std::string_view text, std::string_view find, std::size_t selectionEnd);

// Replace: the first occurrence from the start of the text is replaced;
// nothing when there is none.
std::optional<std::string> replaceFirst(std::string_view text, std::string_view find,
                                        std::string_view replacement);

// Replace all in one scan from the start; replaced text is not searched again.
std::string replaceAll(std::string_view text, std::string_view find, std::string_view replacement);

// Whether the editor and the attributes dialog store into the library for
// the pane in front: only the latest-updates and the reading panes do.
bool editsLibrary(int activepane);

struct EditorSave {
  bool written = false;      // false: the file could not be written; nothing else happened
  long long count = 0;       // the text's character count
  bool countStored = false;  // zishutongji updated (only when a library was given)
};

// "保存": writes the editor's text (UTF-8) to the chapter's file as GBK with
// CR LF line ends and a final CR LF, then, when db is given, stores the
// character count. The notice "保存成功!" follows whenever written is true.
EditorSave saveChapterEdit(const fs::AppPaths& paths, library::LibraryDb* db, library::Id bookId,
                           library::Id zhangjieId, std::string_view utf8Text);

inline constexpr std::string_view kSavedNotice = "保存成功!";

}  // namespace tml::editing
