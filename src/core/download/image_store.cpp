/*
 * Stores a chapter's images. Each rule match is fetched and saved under a counter-based name, and
 * its markup is replaced by a tag. The first failure stops the loop.
 */
#include "download/image_store.h"

#include <filesystem>

#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "net/http_client.h"
#include "rules/gbk_text.h"
#include "rules/rule_expr.h"

namespace tml::download {

std::string storedImageTag(library::Id bookId, library::Id zhangjieId, int n, std::string_view ext) {
  return "<img src=\"" + std::to_string(bookId) + "\\" + std::to_string(zhangjieId) + "\\" +
         std::to_string(n) + std::string(ext) + "\">";
}

std::string stoimg(const rules::RuleContext& context, std::string_view text, const fs::AppPaths& paths,
                   library::Id bookId, library::Id zhangjieId, std::string_view s8, std::string_view s9,
                   net::HttpClient& client) {
  std::string current(text);
  if (s8.empty() || s9.empty()) return current;
  auto images = rules::matchAll(text, s8);
  if (!images) return current;
  const auto folder = library::chapterImageFolder(paths, bookId, zhangjieId);
  // n counts only stored images, so the files are named 0, 1, 2 and so on with no gaps, and each
  // tag carries the same number.
  int n = 0;
  for (const rules::RuleMatch& image : *images) {
    const std::string url = rules::regsp(context, s9, image);
    net::FetchResult fetched = client.get(url);
    if (!fetched.ok()) break;
    const std::string ext = rules::getpt(fetched.body);
    std::error_code ec;
    // The folder is made only once an image has been fetched, so a chapter whose first fetch fails
    // gets no folder.
    std::filesystem::create_directories(folder, ec);
    if (ec) break;
    if (fs::writeFileAtomic(folder / (std::to_string(n) + ext), fetched.body)) break;
    // Replacement comes after the write step, so an image whose write ends the loop keeps its
    // markup.
    rules::gbkReplaceAll(current, image.value, storedImageTag(bookId, zhangjieId, n, ext));
    ++n;
  }
  return current;
}

}  // namespace tml::download
