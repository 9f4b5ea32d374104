#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "library/library_types.h"

namespace tml::fs {
class AppPaths;
}

namespace tml::library {

// The files of a book live in book/<bookid>/: one text file per chapter,
// book/<bookid>/<zhangjieid>.txt, and the chapter's images in the folder
// book/<bookid>/<zhangjieid>/. Ids are numbers, so a path never leaves book/.
std::filesystem::path bookFolder(const fs::AppPaths& paths, Id bookId);
std::filesystem::path chapterTextPath(const fs::AppPaths& paths, Id bookId, Id zhangjieId);
std::filesystem::path chapterImageFolder(const fs::AppPaths& paths, Id bookId, Id zhangjieId);

// Saves a chapter's text (UTF-8 in memory) as GB18030 with CR LF line ends
// and a CR LF after the last line, replacing any earlier file atomically.
// Creates the book's folder when missing.
[[nodiscard]] std::error_code writeChapterText(const fs::AppPaths& paths, Id bookId, Id zhangjieId,
                                               std::string_view utf8);

// The chapter's text as UTF-8 with CR LF line ends; empty when the file is
// missing or unreadable (a chapter not downloaded yet).
std::string readChapterText(const fs::AppPaths& paths, Id bookId, Id zhangjieId);

// Deletes book/<bookid>/ with its chapter texts, images and bookmarks.
// Entries that cannot be removed stay; nothing is reported.
void deleteBookFiles(const fs::AppPaths& paths, Id bookId);

// Deletes a chapter's text file and its image folder.
void deleteChapterFiles(const fs::AppPaths& paths, Id bookId, Id zhangjieId);

// Removing a large book's folder takes seconds (thousands of files), too long
// for the window to wait. The folder is first renamed aside within book/,
// which is one atomic step, and then removed by a FolderRemover. An aside
// folder is named "<bookid>.deleted.<n>"; book folders are plain numbers, so
// no book ever uses such a name, and folders an earlier run left aside are
// found by it at the next start.
//
// Renames book/<bookid>/ aside and returns the path to remove: the aside
// folder, or the book's own folder when it could not be renamed (the book is
// gone and ids are never reused, so removing it later is still right); empty
// when the book has no folder.
std::filesystem::path setBookFolderAside(const fs::AppPaths& paths, Id bookId);
bool isAsideFolderName(std::string_view name);
// The aside folders in book/, in no particular order.
std::vector<std::filesystem::path> asideBookFolders(const fs::AppPaths& paths);

// Removes folders on a thread of its own, one after the other, in the order
// given. The destructor does not finish the queue: it stops between two
// entries and joins, so ending the program never waits for a large folder;
// what is left is removed at the next start (aside folders) or stays.
class FolderRemover {
 public:
  FolderRemover();
  ~FolderRemover();
  FolderRemover(const FolderRemover&) = delete;
  FolderRemover& operator=(const FolderRemover&) = delete;

  void remove(std::filesystem::path folder);
  // Waits until every folder queued so far is removed.
  void wait();

 private:
  void run();
  void removeTree(const std::filesystem::path& folder);

  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<std::filesystem::path> m_queue;
  bool m_busy = false;
  std::atomic<bool> m_closing{false};
  std::thread m_thread;
};

}  // namespace tml::library
