#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tml::fs {

// The program folder. Every path of the system is relative to it and written
// with "/" (for example "config/set.ini", "book/12/345.txt").
class AppPaths {
 public:
  explicit AppPaths(std::filesystem::path root) : m_root(std::move(root)) {}

  const std::filesystem::path& root() const { return m_root; }
  std::filesystem::path path(std::string_view relative) const { return m_root / relative; }

  std::filesystem::path settingsFile() const { return path("config/set.ini"); }
  std::filesystem::path installFile() const { return path("config/install.ini"); }
  std::filesystem::path libraryFile() const { return path("db/book.dat"); }
  std::filesystem::path rulePackFile() const { return path("db/bookset.dat"); }
  std::filesystem::path searchSetFile() const { return path("db/searchset.dat"); }
  std::filesystem::path templateFile() const { return path("book/bank.html"); }
  std::filesystem::path bookFolder(std::string_view bookId) const;
  std::filesystem::path chapterTextFile(std::string_view bookId, std::string_view chapterId) const;
  std::filesystem::path chapterImageFolder(std::string_view bookId, std::string_view chapterId) const;

  // Where the program folder is: the executable's folder when it holds
  // config/ (the portable layout), else $XDG_DATA_HOME/tomeloft (or
  // ~/.local/share/tomeloft), seeded from the installed skeleton when it has
  // no config/ yet. Returns nothing when no usable folder can be found or made.
  static std::optional<AppPaths> locate(const std::filesystem::path& executableDir,
                                        const std::filesystem::path& skeletonDir);

 private:
  std::filesystem::path m_root;
};

// Copies the skeleton tree (a complete program folder as the build lays it
// out, empty library included) into target without replacing files that exist
// there. Files named ".keep" only hold empty folders in the source tree and
// are skipped.
bool seedProgramFolder(const std::filesystem::path& skeletonDir, const std::filesystem::path& target,
                       std::string* error = nullptr);

}  // namespace tml::fs
