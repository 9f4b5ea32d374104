/*
 * Manages a freedesktop autostart entry for the program. desktopEntryText writes the entry with
 * the program path quoted on its Exec line; autostartTarget reads the first Exec line back and
 * unquotes it. autostart compares that path with the current one, so the file is rewritten only
 * when it names another program, and it deletes the file when starting with the session is turned
 * off.
 */
#include "app/autostart.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fs/atomic_file.h"

namespace tml::app {

namespace stdfs = std::filesystem;

namespace {

// Exec= arguments are quoted so that spaces and the few reserved characters of
// the desktop-entry format survive.
std::string quoteExec(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    // Each of the four reserved characters gets a backslash: a$b becomes "a\$b" inside the quotes.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string unquoteExec(std::string_view s) {
  // A value not wrapped in quotes is taken as it stands.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::string(s);
  std::string out;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    // A backslash is dropped and the next character kept literally, except when that next
    // character is the closing quote; then the backslash itself is kept.
    if (s[i] == '\\' && i + 2 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

}  // namespace

std::string desktopEntryText(const stdfs::path& exePath) {
  std::ostringstream s;
  s << "[Desktop Entry]\n"
    << "Type=Application\n"
    << "Name=墨舟阁\n"
    << "Comment=小说下载阅读器\n"
    << "Exec=" << quoteExec(exePath.string()) << "\n"
    << "Terminal=false\n"
    << "X-GNOME-Autostart-enabled=true\n";
  return s.str();
}

stdfs::path autostartTarget(const stdfs::path& entryFile) {
  std::ifstream in(entryFile);
  std::string line;
  while (std::getline(in, line)) {
    // A CR is stripped so entries saved with CRLF line ends still match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first Exec line counts; its value starts right after the five characters "Exec=".
    if (line.rfind("Exec=", 0) == 0) return unquoteExec(std::string_view(line).substr(5));
  }
  return {};
}

void autostart(std::optional<bool> on, const stdfs::path& exePath, const stdfs::path& autostartDir) {
  // With no known autostart directory nothing is written or removed.
  if (autostartDir.empty()) return;
  const stdfs::path entry = autostartDir / kAutostartFileName;
  std::error_code ec;
  if (on == true) {
    // An entry that already names this program is left untouched, so repeated startups do not
    // rewrite it.
    if (autostartTarget(entry) == exePath) return;
    stdfs::create_directories(autostartDir, ec);
    if (ec) return;
    // The result of the write is not checked, in line with failures being ignored.
    fs::writeFileAtomic(entry, desktopEntryText(exePath));
  } else if (on == false) {
    // The error code swallows any failure; a missing entry is simply nothing to remove.
    stdfs::remove(entry, ec);
  }
}

stdfs::path defaultAutostartDir() {
  // An empty variable counts as unset, so the next choice is tried.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return stdfs::path(xdg) / "autostart";
  if (const char* home = std::getenv("HOME"); home && *home)
    return stdfs::path(home) / ".config" / "autostart";
  return {};
}

}  // namespace tml::app
