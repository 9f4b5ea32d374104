/*
 * Counts holders within the process under a mutex. Only the first holder takes the exclusive
 * flock, and the flock is dropped when the count falls back to zero. The descriptor stays open
 * between holds.
 */
#include "download/library_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tml::download {

LibraryWriteLock::LibraryWriteLock(std::filesystem::path file) : m_file(std::move(file)) {}

LibraryWriteLock::~LibraryWriteLock() {
  if (m_fd >= 0) ::close(m_fd);
}

std::optional<LibraryWriteLock::Hold> LibraryWriteLock::tryHold() {
  std::lock_guard lock(m_mutex);
  if (m_holders == 0) {
    if (m_fd < 0) m_fd = ::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd >= 0) {
      int rc;
      do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
      } while (rc != 0 && errno == EINTR);
      if (rc != 0) {
        // Another open file holds the lock: nothing is returned and the holder count stays as it
        // was.
        if (errno == EWOULDBLOCK) return std::nullopt;
        // A file system without flock: nothing can be held, as without a file.
        ::close(m_fd);
        m_fd = -1;
      }
    }
  }
  // This is also reached with no descriptor, after a failed open or flock. Holding then succeeds
  // without any file lock.
  ++m_holders;
  return Hold(shared_from_this());
}

void LibraryWriteLock::release() {
  std::lock_guard lock(m_mutex);
  if (--m_holders == 0 && m_fd >= 0) ::flock(m_fd, LOCK_UN);
}

std::filesystem::path libraryLockFile(const fs::AppPaths& paths) {
  return paths.libraryFile().parent_path() / "download.lock";
}

}  // namespace tml::download
