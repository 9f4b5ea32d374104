#include "fs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

namespace tml::fs {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// The process id and a counter keep names apart within this machine; the
// random part keeps them apart from a program with the same id elsewhere (a
// shared folder). The generator is seeded once per thread: opening the random
// device for every file cost as much as the file's write.
std::string uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  return ".tmp-" + std::to_string(::getpid()) + '-' + std::to_string(counter.fetch_add(1)) + '-' +
         std::to_string(random());
}

bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::error_code writeFileAtomic(const std::filesystem::path& path, std::string_view bytes, bool flush,
                                int wantedMode) {
  mode_t mode = wantedMode >= 0 ? static_cast<mode_t>(wantedMode) & 07777 : 0644;
  // Keep the mode of the file being replaced (a settings file may be private).
  bool replacing = false;
  auto keepOldMode = [&] {
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0) return;
    replacing = true;
    if (wantedMode < 0) mode = old.st_mode & 07777;
  };

  const std::filesystem::path dir =
      path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  // Named only when a temporary name is used: a new file gets none.
  std::filesystem::path tmp;
  auto syncFolder = [&] {
    // Make the new name itself durable; a failure here leaves a complete file either way.
    if (!flush) return;
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  };

  // An unnamed file (O_TMPFILE) leaves nothing behind when the process is killed
  // mid-write; it gets a name only once its content is complete.
  bool unnamed = true;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    unnamed = false;
    keepOldMode();
    tmp = path.string() + uniqueSuffix();
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return lastError();
  }
  auto abandon = [&](std::error_code ec) {
    ::close(fd);
    if (!unnamed) ::unlink(tmp.c_str());
    return ec;
  };
  // A rename can reach the disk before the data it names: the file it
  // replaced would then be empty after a power cut, however late the caller
  // flushes. So a replacing file's data is always on disk before the rename.
  if (!writeAll(fd, bytes) || ::fchmod(fd, mode) != 0 || ((flush || replacing) && ::fsync(fd) != 0))
    return abandon(lastError());
  if (unnamed) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    // A file that does not exist yet (most chapter files) gets its own name at
    // once: a link never replaces a name, so nothing can appear torn, and the
    // temporary name and rename are saved.
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      if (::close(fd) != 0) {
        std::error_code ec = lastError();
        ::unlink(path.c_str());  // the name is ours: nothing was there before
        return ec;
      }
      syncFolder();
      return {};
    }
    if (errno != EEXIST) return abandon(lastError());
    const mode_t fresh = mode;
    keepOldMode();
    // The old file's mode, and the data on disk before the rename (flushed
    // again after a mode change, or for the first time when the caller
    // flushes later).
    if (mode != fresh && ::fchmod(fd, mode) != 0) return abandon(lastError());
    if ((mode != fresh || !flush) && ::fsync(fd) != 0) return abandon(lastError());
    tmp = path.string() + uniqueSuffix();
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return abandon(lastError());
    }
    unnamed = false;
  }
  if (::close(fd) != 0) {
    std::error_code ec = lastError();
    ::unlink(tmp.c_str());
    return ec;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    std::error_code ec = lastError();
    ::unlink(tmp.c_str());
    return ec;
  }
  syncFolder();
  return {};
}

std::error_code syncFileSystem(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return lastError();
  std::error_code ec;
  if (::syncfs(fd) != 0) ec = lastError();
  ::close(fd);
  return ec;
}

bool readFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  out = std::move(s).str();
  return true;
}

void DeleteDir(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) return;
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryEc;
    // A link to a folder is removed as a link; its target is not ours to delete.
    if (it->is_directory(entryEc) && !it->is_symlink(entryEc)) {
      DeleteDir(it->path());
    } else {
      std::filesystem::remove(it->path(), entryEc);
    }
  }
  std::filesystem::remove(path, ec);
}

}  // namespace tml::fs
