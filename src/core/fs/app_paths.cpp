#include "fs/app_paths.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "fs/atomic_file.h"
#include "fs/program_folder.h"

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

namespace {

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Relative values are ignored, as the base-directory rules ask: they would
// move the folder with the working directory.
stdfs::path absoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return {};
  stdfs::path p(v);
  return p.is_absolute() ? p : stdfs::path();
}

stdfs::path dataHome() {
  if (stdfs::path xdg = absoluteEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg;
  stdfs::path home = absoluteEnv("HOME");
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) home = pw->pw_dir;
  }
  if (home.empty() || !home.is_absolute()) return {};
  return home / ".local" / "share";
}

// Lays out root from the skeleton in a fresh sibling folder and renames that
// into place: a start that is killed half-way, or a skeleton that cannot be
// copied, leaves no folder with config/ that lacks the rest.
bool layOutProgramFolder(const stdfs::path& skeletonDir, const stdfs::path& root, std::string* error) {
  std::error_code ec;
  if (!stdfs::is_directory(skeletonDir, ec)) {
    return fail(error, "找不到安装的程序文件夹模板 " + skeletonDir.string());
  }
  const stdfs::path parent = root.parent_path();
  if (!stdfs::is_directory(parent, ec)) {
    stdfs::create_directories(parent, ec);
    if (ec) return fail(error, "无法创建数据文件夹 " + parent.string() + ": " + ec.message());
    // A data folder made for the user is the user's alone.
    stdfs::permissions(parent, stdfs::perms::owner_all, ec);
  }
  std::string pattern = (parent / ".tomeloft-new-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail(error, "无法在 " + parent.string() + " 中布置程序文件夹: " + std::strerror(errno));
  }
  const stdfs::path temp = pattern;
  std::string why;
  if (!seedProgramFolder(skeletonDir, temp, &why) || syncFileSystem(temp)) {
    stdfs::remove_all(temp, ec);
    return fail(error, "无法布置程序文件夹 " + root.string() + ": " + (why.empty() ? "写入磁盘失败" : why));
  }
  // rename() also replaces an empty folder, but never one that holds files.
  if (::rename(temp.c_str(), root.c_str()) != 0) {
    const int err = errno;
    stdfs::remove_all(temp, ec);
    if (stdfs::is_directory(root / "config", ec)) return true;  // another start was quicker
    if (err == EEXIST || err == ENOTEMPTY) {
      return fail(error, root.string() + " 已存在，但不是程序文件夹（没有 config/）：请移走或清空它");
    }
    return fail(error, "无法布置程序文件夹 " + root.string() + ": " + std::strerror(err));
  }
  return true;
}

}  // namespace

bool isPortableProgramDir(const stdfs::path& executableDir) {
  std::error_code ec;
  return !executableDir.empty() && stdfs::is_directory(executableDir / "config", ec);
}

stdfs::path installedSkeletonDir(const stdfs::path& executableDir) {
  const stdfs::path fromBin = executableDir / ".." / "share" / "tomeloft" / "skeleton";
  const stdfs::path fromLib = executableDir / ".." / ".." / "share" / "tomeloft" / "skeleton";
  std::error_code ec;
  if (!stdfs::is_directory(fromBin, ec) && stdfs::is_directory(fromLib, ec))
    return fromLib.lexically_normal();
  return fromBin.lexically_normal();
}

stdfs::path runningExecutableDir() {
  std::error_code ec;
  return stdfs::read_symlink("/proc/self/exe", ec).parent_path();
}

std::optional<AppPaths> locateProgramFolder(const stdfs::path& executableDir, std::string* error) {
  return locateProgramFolder(executableDir, installedSkeletonDir(executableDir), error);
}

std::optional<AppPaths> locateProgramFolder(const stdfs::path& executableDir, const stdfs::path& skeletonDir,
                                            std::string* error) {
  if (isPortableProgramDir(executableDir)) return AppPaths(executableDir);
  const stdfs::path home = dataHome();
  if (home.empty()) {
    fail(error, "找不到数据文件夹：XDG_DATA_HOME 与 HOME 都没有设置为绝对路径");
    return std::nullopt;
  }
  stdfs::path root = home / "tomeloft";
  std::error_code ec;
  if (!stdfs::is_directory(root / "config", ec) && !layOutProgramFolder(skeletonDir, root, error)) {
    return std::nullopt;
  }
  return AppPaths(root);
}

std::optional<AppPaths> AppPaths::locate(const stdfs::path& executableDir, const stdfs::path& skeletonDir) {
  return locateProgramFolder(executableDir, skeletonDir, nullptr);
}

bool seedProgramFolder(const stdfs::path& skeletonDir, const stdfs::path& target, std::string* error) {
  auto failed = [&](const std::string& what, const std::error_code& ec) {
    return fail(error, what + ": " + ec.message());
  };
  std::error_code ec;
  if (!stdfs::is_directory(skeletonDir, ec)) {
    return failed(skeletonDir.string(), std::make_error_code(std::errc::no_such_file_or_directory));
  }
  stdfs::create_directories(target, ec);
  if (ec) return failed(target.string(), ec);
  for (stdfs::recursive_directory_iterator it(skeletonDir, ec), end; !ec && it != end; it.increment(ec)) {
    const stdfs::path rel = stdfs::relative(it->path(), skeletonDir, ec);
    if (ec) return failed(it->path().string(), ec);
    const stdfs::path dest = target / rel;
    if (it->is_directory(ec)) {
      stdfs::create_directories(dest, ec);
      if (ec) return failed(dest.string(), ec);
    } else if (it->path().filename() != ".keep" && !stdfs::exists(dest, ec)) {
      stdfs::copy_file(it->path(), dest, ec);
      if (ec) return failed(dest.string(), ec);
    }
  }
  if (ec) return failed(skeletonDir.string(), ec);
  return true;
}

}  // namespace tml::fs
