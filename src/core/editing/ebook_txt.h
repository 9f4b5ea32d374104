#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "library/library_types.h"
#include "library/notices.h"

namespace tml::fs {
class AppPaths;
}

namespace tml::library {
class LibraryDb;
}

namespace tml::editing {

// Called after each chapter with the number done and the total.
using ExportProgress = std::function<void(std::size_t done, std::size_t total)>;

// The e-book file name: the chosen name, with ".txt" appended unless its last
// four characters already are ".txt" in any letter case.
std::string ebookFileName(std::string_view chosen);

// The proposed name of the save dialog: the book's name + ".txt".
std::string proposedEbookName(std::string_view bookName);

// The e-book as GBK bytes with CR LF line ends: for every shown chapter by
// paix, "<fenjuanname> <zhangjiename>", an empty line, the chapter's lines and
// two empty lines. Nothing when the chapter list could not be read.
std::optional<std::string> buildEbookTxt(library::LibraryDb& db, const fs::AppPaths& paths,
                                         library::Id bookId, const ExportProgress& progress = {});

enum class ExportOutcome { Written, Failed };

// makeebook after the dialogs: builds the e-book and writes it to target
// (already passed through ebookFileName), replacing an existing file
// atomically. Asking "文件已存在，是否覆盖？" is the caller's, before this.
ExportOutcome makeebook(library::LibraryDb& db, const fs::AppPaths& paths, library::Id bookId,
                        const std::filesystem::path& target, const ExportProgress& progress = {});

inline constexpr std::string_view kOverwriteQuestion = "文件已存在，是否覆盖？";
inline constexpr std::string_view kNoBookNotice = library::kNoBookSelected;

}  // namespace tml::editing
