/*
 * Holds an INI file as its GBK lines and answers reads and writes by scanning them. parse splits
 * the bytes into lines, and findSection and findKey locate a header or key line by case-folded
 * name. value and setValue convert UTF-8 names to GBK before that search, and bytes joins the
 * lines again with CR LF. Scans step by whole GB18030 characters so trail bytes never pass for
 * brackets, '=' or letters. readIniFile and writeIniFile carry the bytes between disk and parse or
 * bytes.
 */
#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fs/atomic_file.h"
#include "text/codec.h"

namespace tml::settings {
namespace {

// Length of the GB18030 character at pos. Trail bytes of two-byte characters
// include "[", "]" and ASCII letters, so every scan over file bytes steps by
// whole characters.
std::size_t charLength(std::string_view s, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b = byte(pos);
  // Lead bytes run from 0x81 to 0xFE; a lead byte at the very end of the text counts as one byte.
  if (b < 0x81 || b == 0xFF || pos + 1 >= s.size()) return 1;
  unsigned char b2 = byte(pos + 1);
  // A second byte of 0x30–0x39 marks a four-byte character; with fewer than four bytes left, the
  // lead counts alone.
  if (b2 >= 0x30 && b2 <= 0x39) return pos + 3 < s.size() ? 4 : 1;
  // Otherwise it is a two-byte character, so in 0x81 0x5B the 0x5B, which is '[', is part of the
  // character and never read as a bracket.
  if (b2 >= 0x40 && b2 <= 0xFE && b2 != 0x7F) return 2;
  return 1;
}

std::size_t findChar(std::string_view s, char c) {
  for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) {
    if (s[i] == c) return i;
  }
  return std::string_view::npos;
}

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Single-byte ASCII letters fold and multi-byte characters must match exactly, so equal names have
// equal length; "Main" matches "MAIN".
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    std::size_t len = charLength(a, i);
    if (len != charLength(b, i)) return false;
    if (len == 1) {
      if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    } else if (a.substr(i, len) != b.substr(i, len)) {
      return false;
    }
    i += len;
  }
  return true;
}

// The section name of a header line, or nothing for any other line.
std::optional<std::string_view> headerName(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  // Without a ']' the rest of the line is the name, so "[abc" names section abc.
  std::size_t close = findChar(line, ']');
  return trim(line.substr(0, close));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
  // Split at the first '=', so a value may itself contain '='.
  std::size_t eq = findChar(t, '=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = trim(t.substr(0, eq));
  if (key.empty()) return std::nullopt;
  return KeyLine{key, trim(t.substr(eq + 1))};
}

std::string_view cutValue(std::string_view v) {
  if (v.size() <= kMaxIniValueBytes) return v;
  std::size_t pos = 0;
  while (pos < v.size()) {
    std::size_t len = charLength(v, pos);
    // A character that would cross the limit is dropped whole: a 2048-byte value whose last
    // two-byte character starts at 2046 is cut to 2046 bytes.
    if (pos + len > kMaxIniValueBytes) break;
    pos += len;
  }
  return v.substr(0, pos);
}

std::string oneLine(std::string_view gbk) {
  std::string out(gbk);
  for (char& c : out) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return out;
}

bool isBlank(std::string_view line) { return trim(line).empty(); }

}  // namespace

IniFile IniFile::parse(std::string_view gbk) {
  IniFile f;
  std::size_t start = 0;
  for (std::size_t i = 0; i < gbk.size(); ++i) {
    if (gbk[i] != '\r' && gbk[i] != '\n') continue;
    f.m_lines.emplace_back(gbk.substr(start, i - start));
    if (gbk[i] == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last break is a line, and a final break adds no empty line, so "a\r\nb\r\n" and
  // "a\nb" both give the lines a and b.
  if (start < gbk.size()) f.m_lines.emplace_back(gbk.substr(start));
  return f;
}

std::optional<IniFile::Range> IniFile::findSection(std::string_view gbkSection) const {
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    auto name = headerName(m_lines[i]);
    if (!name || !sameName(*name, gbkSection)) continue;
    std::size_t end = i + 1;
    while (end < m_lines.size() && !headerName(m_lines[end])) ++end;
    return Range{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> IniFile::findKey(const Range& r, std::string_view gbkKey) const {
  for (std::size_t i = r.header + 1; i < r.end; ++i) {
    auto kl = keyLine(m_lines[i]);
    if (kl && sameName(kl->key, gbkKey)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  // Lines are held as GBK, so the UTF-8 names are converted before comparing.
  auto range = findSection(text::utf8ToGbk(section));
  if (!range) return std::nullopt;
  auto line = findKey(*range, text::utf8ToGbk(key));
  if (!line) return std::nullopt;
  return text::gbkToUtf8(cutValue(keyLine(m_lines[*line])->value));
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
  const std::string gbkSection = oneLine(text::utf8ToGbk(section));
  const std::string gbkKey = oneLine(text::utf8ToGbk(key));
  const std::string gbkValue = oneLine(text::utf8ToGbk(value));
  auto range = findSection(gbkSection);
  if (!range) {
    m_lines.push_back("[" + gbkSection + "]");
    m_lines.push_back(gbkKey + "=" + gbkValue);
    return;
  }
  if (auto line = findKey(*range, gbkKey)) {
    // Keep the file's spelling of the key.
    std::string fileKey(keyLine(m_lines[*line])->key);
    m_lines[*line] = fileKey + "=" + gbkValue;
    return;
  }
  // After the section's last non-blank line, so a blank line that separates
  // it from the next section stays where it is.
  std::size_t at = range->end;
  while (at > range->header + 1 && isBlank(m_lines[at - 1])) --at;
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), gbkKey + "=" + gbkValue);
}

std::string IniFile::bytes() const {
  std::string out;
  for (const auto& line : m_lines) {
    out += line;
    // The last line gets a CR LF too, so a file without a final break gains one on rewrite.
    out += "\r\n";
  }
  return out;
}

IniRead readIniFile(const std::filesystem::path& path) {
  IniRead result;
  // Non-blocking so that a FIFO in the file's place cannot stall the reader.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Only a missing file or a missing folder on the path counts as missing; any other open error
    // is failed.
    result.status = (errno == ENOENT || errno == ENOTDIR) ? IniReadStatus::missing : IniReadStatus::failed;
    return result;
  }
  result.status = IniReadStatus::failed;
  struct stat st {};
  // A folder or device that opened without error still fails here, before any read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return result;
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.status = IniReadStatus::ok;
  result.file = IniFile::parse(bytes);
  return result;
}

std::error_code writeIniFile(const std::filesystem::path& path, const IniFile& file) {
  return fs::writeFileAtomic(path, file.bytes());
}

}  // namespace tml::settings
