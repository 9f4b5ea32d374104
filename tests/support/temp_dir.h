#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tml::test {

// A fresh folder under the system's temporary folder, deleted with its
// contents when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(std::string_view rel) const { return m_path / rel; }

  // Writes bytes to a file below the folder, creating parent folders.
  void write(std::string_view rel, std::string_view bytes) const;
  std::string read(std::string_view rel) const;

 private:
  std::filesystem::path m_path;
};

// A temporary program folder: config/, db/, book/ and skins/ exist; nothing
// else does. Library tests add db/book.dat themselves.
class TempProgramFolder : public TempDir {
 public:
  TempProgramFolder();
};

// Reads a file of tests/fixtures.
std::string fixture(std::string_view rel);

}  // namespace tml::test
