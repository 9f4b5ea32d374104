#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "editing/ebook_txt.h"
#include "library/library_types.h"

namespace tml::fs {
class AppPaths;
}

namespace tml::library {
class LibraryDb;
}

namespace tml::editing {

// Text made safe for XML content and attribute values: & < > " ' escaped, and
// what XML cannot hold (control characters, surrogates kept by the codec for
// stray bytes, malformed UTF-8, U+FFFE/U+FFFF) replaced by U+FFFD. Tab, LF
// and CR survive.
std::string xmlText(std::string_view utf8);

// The e-book as EPUB 3: one XHTML document per shown chapter in reading
// order, the book's volumes as the first level of the navigation (nav.xhtml
// and, for older readers, toc.ncx), chapter images from the chapter's image
// folder (JPEG, PNG and GIF, recognised by their bytes). The archive is built
// beside target and renamed over it, so a failure leaves any old file whole.
ExportOutcome makeebookEpub(library::LibraryDb& db, const fs::AppPaths& paths, library::Id bookId,
                            const std::filesystem::path& target, const ExportProgress& progress = {});

// The e-book file name for EPUB: ".epub" appended unless present (any case).
std::string epubFileName(std::string_view chosen);

}  // namespace tml::editing
