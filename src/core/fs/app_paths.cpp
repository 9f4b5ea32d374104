#include "fs/app_paths.h"

#include <cstdlib>
#include <system_error>

namespace tml::fs {

namespace stdfs = std::filesystem;

stdfs::path AppPaths::bookFolder(std::string_view bookId) const {
  return m_root / "book" / std::string(bookId);
}

stdfs::path AppPaths::chapterTextFile(std::string_view bookId, std::string_view chapterId) const {
  return bookFolder(bookId) / (std::string(chapterId) + ".txt");
}

stdfs::path AppPaths::chapterImageFolder(std::string_view bookId, std::string_view chapterId) const {
  return bookFolder(bookId) / std::string(chapterId);
}

std::optional<AppPaths> AppPaths::locate(const stdfs::path& executableDir, const stdfs::path& skeletonDir) {
  std::error_code ec;
  if (!executableDir.empty() && stdfs::is_directory(executableDir / "config", ec)) {
    return AppPaths(executableDir);
  }
  stdfs::path dataHome;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    dataHome = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dataHome = stdfs::path(home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  stdfs::path root = dataHome / "tomeloft";
  if (!stdfs::is_directory(root / "config", ec)) {
    if (!seedProgramFolder(skeletonDir, root)) return std::nullopt;
  }
  return AppPaths(root);
}

bool seedProgramFolder(const stdfs::path& skeletonDir, const stdfs::path& target, std::string* error) {
  auto fail = [&](const std::string& what, const std::error_code& ec) {
    if (error) *error = what + ": " + ec.message();
    return false;
  };
  std::error_code ec;
  if (!stdfs::is_directory(skeletonDir, ec)) return fail(skeletonDir.string(), std::make_error_code(std::errc::no_such_file_or_directory));
  stdfs::create_directories(target, ec);
  if (ec) return fail(target.string(), ec);
  for (stdfs::recursive_directory_iterator it(skeletonDir, ec), end; !ec && it != end; it.increment(ec)) {
    const stdfs::path rel = stdfs::relative(it->path(), skeletonDir, ec);
    if (ec) return fail(it->path().string(), ec);
    const stdfs::path dest = target / rel;
    if (it->is_directory(ec)) {
      stdfs::create_directories(dest, ec);
      if (ec) return fail(dest.string(), ec);
    } else if (it->path().filename() != ".keep" && !stdfs::exists(dest, ec)) {
      stdfs::copy_file(it->path(), dest, ec);
      if (ec) return fail(dest.string(), ec);
    }
  }
  if (ec) return fail(skeletonDir.string(), ec);
  return true;
}

}  // namespace tml::fs
