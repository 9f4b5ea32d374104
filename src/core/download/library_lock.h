#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "fs/app_paths.h"

namespace tml::download {

// One download writer per program folder. Two programs that merge the same
// table of contents at once would both append its new chapters, so whoever
// downloads holds an advisory lock (flock) on a file beside the library. The
// workers of one owner share it: a stopped worker still finishing its chapter
// and the worker started after it both hold it, and it is let go when the
// last of them ends. flock belongs to the open file, so two owners in one
// process exclude each other just as two processes do.
class LibraryWriteLock : public std::enable_shared_from_this<LibraryWriteLock> {
 public:
  // Keeps the lock held while it lives.
  class Hold {
   public:
    explicit Hold(std::shared_ptr<LibraryWriteLock> lock) : m_lock(std::move(lock)) {}
    Hold(Hold&&) noexcept = default;
    Hold& operator=(Hold&&) noexcept = default;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() {
      if (m_lock) m_lock->release();
    }

   private:
    std::shared_ptr<LibraryWriteLock> m_lock;
  };

  explicit LibraryWriteLock(std::filesystem::path file);
  ~LibraryWriteLock();
  LibraryWriteLock(const LibraryWriteLock&) = delete;
  LibraryWriteLock& operator=(const LibraryWriteLock&) = delete;

  // Holds the lock without waiting; nothing while someone else holds it. The
  // object must be owned by a shared_ptr. When the lock file cannot be made
  // (a read-only folder) there is nothing to hold, and the caller goes on.
  std::optional<Hold> tryHold();

 private:
  void release();

  const std::filesystem::path m_file;
  std::mutex m_mutex;
  int m_fd = -1;
  int m_holders = 0;
};

// db/download.lock of the program folder.
std::filesystem::path libraryLockFile(const fs::AppPaths& paths);

}  // namespace tml::download
