#include "library/book_files.h"

#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "text/codec.h"
#include "text/readtxt.h"

namespace tml::library {

std::filesystem::path bookFolder(const fs::AppPaths& paths, Id bookId) {
  return paths.bookFolder(std::to_string(bookId));
}

std::filesystem::path chapterTextPath(const fs::AppPaths& paths, Id bookId, Id zhangjieId) {
  return paths.chapterTextFile(std::to_string(bookId), std::to_string(zhangjieId));
}

std::filesystem::path chapterImageFolder(const fs::AppPaths& paths, Id bookId, Id zhangjieId) {
  return paths.chapterImageFolder(std::to_string(bookId), std::to_string(zhangjieId));
}

std::error_code writeChapterText(const fs::AppPaths& paths, Id bookId, Id zhangjieId, std::string_view utf8) {
  std::error_code ec;
  std::filesystem::create_directories(bookFolder(paths, bookId), ec);
  if (ec) return ec;
  // CR and LF are single bytes in UTF-8 and GB18030 alike, so normalising
  // before encoding gives the same bytes as after.
  return fs::writeFileAtomic(chapterTextPath(paths, bookId, zhangjieId),
                             text::utf8ToGbk(text::normaliseLines(utf8)));
}

std::string readChapterText(const fs::AppPaths& paths, Id bookId, Id zhangjieId) {
  return text::gbkToUtf8(text::readtxt(chapterTextPath(paths, bookId, zhangjieId)));
}

void deleteBookFiles(const fs::AppPaths& paths, Id bookId) { fs::DeleteDir(bookFolder(paths, bookId)); }

void deleteChapterFiles(const fs::AppPaths& paths, Id bookId, Id zhangjieId) {
  std::error_code ec;
  std::filesystem::remove(chapterTextPath(paths, bookId, zhangjieId), ec);
  fs::DeleteDir(chapterImageFolder(paths, bookId, zhangjieId));
}

namespace {

constexpr std::string_view kAsideMark = ".deleted.";

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool isAsideFolderName(std::string_view name) {
  const auto mark = name.find(kAsideMark);
  if (mark == std::string_view::npos) return false;
  return allDigits(name.substr(0, mark)) && allDigits(name.substr(mark + kAsideMark.size()));
}

std::filesystem::path setBookFolderAside(const fs::AppPaths& paths, Id bookId) {
  const auto folder = bookFolder(paths, bookId);
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) return {};
  const std::string stem = std::to_string(bookId) + std::string(kAsideMark);
  for (int n = 1; n < 1000; ++n) {
    const auto aside = folder.parent_path() / (stem + std::to_string(n));
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    std::filesystem::rename(folder, aside, ec);
    if (!ec) return aside;
    break;
  }
  return folder;
}

std::vector<std::filesystem::path> asideBookFolders(const fs::AppPaths& paths) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  const auto books = paths.path("book");
  for (std::filesystem::directory_iterator it(books, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryEc;
    if (it->is_directory(entryEc) && !it->is_symlink(entryEc) &&
        isAsideFolderName(it->path().filename().string()))
      out.push_back(it->path());
  }
  return out;
}

FolderRemover::FolderRemover() : m_thread([this] { run(); }) {}

FolderRemover::~FolderRemover() {
  {
    std::lock_guard lock(m_mutex);
    m_closing = true;
  }
  m_cv.notify_all();
  m_thread.join();
}

void FolderRemover::remove(std::filesystem::path folder) {
  if (folder.empty()) return;
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(folder));
  }
  m_cv.notify_all();
}

void FolderRemover::wait() {
  std::unique_lock lock(m_mutex);
  m_cv.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void FolderRemover::run() {
  for (;;) {
    std::filesystem::path next;
    {
      std::unique_lock lock(m_mutex);
      m_cv.wait(lock, [this] { return !m_queue.empty() || m_closing; });
      if (m_closing) return;
      next = std::move(m_queue.front());
      m_queue.pop_front();
      m_busy = true;
    }
    removeTree(next);
    {
      std::lock_guard lock(m_mutex);
      m_busy = false;
    }
    m_cv.notify_all();
  }
}

void FolderRemover::removeTree(const std::filesystem::path& folder) {
  // As fs::DeleteDir, but it gives up between two entries once closing.
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) return;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (m_closing) return;
    std::error_code entryEc;
    // A link to a folder is removed as a link; its target is not ours to delete.
    if (it->is_directory(entryEc) && !it->is_symlink(entryEc)) {
      removeTree(it->path());
    } else {
      std::filesystem::remove(it->path(), entryEc);
    }
  }
  std::filesystem::remove(folder, ec);
}

}  // namespace tml::library
