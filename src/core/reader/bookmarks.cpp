#include "reader/bookmarks.h"

#include <filesystem>

#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "rules/rule_expr.h"

namespace tml::reader {
namespace {

std::string removeEvery(std::string_view text, std::string_view what) {
  std::string out;
  std::size_t pos = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, pos)) {
    out.append(text.substr(pos, at - pos));
    pos = at + what.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string record(std::string_view id) { return "<bm>" + std::string(id) + "</bm>"; }

std::string readRaw(const fs::AppPaths& paths, library::Id bookId) {
  std::string raw;
  if (!fs::readFile(bookmarkFile(paths, bookId), raw)) raw.clear();
  return raw;
}

}  // namespace

std::filesystem::path bookmarkFile(const fs::AppPaths& paths, library::Id bookId) {
  return library::bookFolder(paths, bookId) / "bookmark.txt";
}

std::string normaliseBookmarks(std::string_view raw) {
  std::string joined;
  joined.reserve(raw.size());
  for (char c : raw) {
    if (c != '\r' && c != '\n') joined += c;
  }
  return removeEvery(joined, "<bm></bm>");
}

std::vector<std::string> bookmarkIds(std::string_view raw) {
  std::vector<std::string> ids;
  auto matches = rules::matchAll(normaliseBookmarks(raw), "<bm>(.*?)</bm>");
  if (!matches) return ids;
  for (auto& m : *matches) ids.push_back(m.groups.empty() ? std::string() : std::move(m.groups[0]));
  return ids;
}

std::vector<std::string> readBookmarks(const fs::AppPaths& paths, library::Id bookId) {
  return bookmarkIds(readRaw(paths, bookId));
}

std::vector<BookmarkEntry> visibleBookmarks(const std::vector<std::string>& ids,
                                            const std::vector<library::Chapter>& chapterList) {
  std::vector<BookmarkEntry> entries;
  for (const auto& id : ids) {
    for (const auto& c : chapterList) {
      if (std::to_string(c.zhangjieId) == id) {
        entries.push_back({id, c.zhangjieName});
        break;
      }
    }
  }
  return entries;
}

BookmarkAdd addBookmark(const fs::AppPaths& paths, library::Id bookId, library::Id zhangjieId) {
  const std::string records = normaliseBookmarks(readRaw(paths, bookId));
  const std::string added = record(std::to_string(zhangjieId));
  if (records.find(added) != std::string::npos) return BookmarkAdd::Present;
  std::string file = records.empty() ? std::string() : records + "\r\n";
  file += added + "\r\n";
  // A book none of whose chapters has been downloaded has no folder yet.
  std::error_code ec;
  std::filesystem::create_directories(library::bookFolder(paths, bookId), ec);
  return fs::writeFileAtomic(bookmarkFile(paths, bookId), file) ? BookmarkAdd::AddedUnsaved
                                                                : BookmarkAdd::Added;
}

bool deleteBookmark(const fs::AppPaths& paths, library::Id bookId, std::string_view zhangjieId) {
  const std::string rest = removeEvery(normaliseBookmarks(readRaw(paths, bookId)), record(zhangjieId));
  return !fs::writeFileAtomic(bookmarkFile(paths, bookId), rest.empty() ? std::string() : rest + "\r\n");
}

}  // namespace tml::reader
