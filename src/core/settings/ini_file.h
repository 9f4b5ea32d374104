#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tml::settings {

// Longest value the reader returns, in file bytes; longer values are cut at
// the last whole character within it, as the platform's INI reader does.
inline constexpr std::size_t kMaxIniValueBytes = 2047;

// An INI file as the platform's INI functions treat it, kept line by line in
// its GBK bytes so that comments, unknown sections and keys and their order
// survive a rewrite. Section and key names compare without regard to ASCII
// case; the first matching section and key win. Names and values in the API
// are UTF-8.
class IniFile {
 public:
  // GBK bytes with any line ends (CR LF, LF or CR).
  static IniFile parse(std::string_view gbk);

  // The value of key in section with surrounding blanks removed (an empty
  // value is the empty text), or nothing when the file has no such key.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;

  // Replaces the value of an existing key; otherwise adds the key after the
  // last line of the section, or the section with the key at the end of the
  // file. Line breaks and NUL in the value become spaces: a value is one line.
  void setValue(std::string_view section, std::string_view key, std::string_view value);

  // GBK bytes, every line ended by CR LF.
  std::string bytes() const;

 private:
  struct Range {
    std::size_t header;  // index of the section's header line
    std::size_t end;     // one past the section's last line
  };
  std::optional<Range> findSection(std::string_view gbkSection) const;
  std::optional<std::size_t> findKey(const Range& r, std::string_view gbkKey) const;

  std::vector<std::string> m_lines;
};

enum class IniReadStatus { ok, missing, failed };

struct IniRead {
  IniReadStatus status = IniReadStatus::missing;
  IniFile file;
};

// Reads a settings file. A file or folder that does not exist is `missing`;
// one that exists but cannot be read (no permission, a folder, not a regular
// file, an I/O error) is `failed`.
IniRead readIniFile(const std::filesystem::path& path);

// Replaces the file atomically; the folder must exist.
std::error_code writeIniFile(const std::filesystem::path& path, const IniFile& file);

}  // namespace tml::settings
