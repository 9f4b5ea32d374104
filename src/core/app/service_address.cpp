/*
 * Reads values from the [install] section of install.ini line by line and derives the service base
 * URL from them; the address check defers to text::hasWebScheme.
 */
#include "app/service_address.h"

#include <fstream>

#include "text/web_address.h"

namespace tml::app {

namespace {

// Removes spaces and tabs at both ends, plus a trailing CR left by CRLF line ends.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool isBrowsableAddress(std::string_view address) { return text::hasWebScheme(address); }

std::string installValue(const std::filesystem::path& installIni, std::string_view key) {
  std::ifstream in(installIni, std::ios::binary);
  std::string line;
  bool inInstall = false;
  while (std::getline(in, line)) {
    std::string_view l = trim(line);
    // Blank lines and lines starting with ";" or "#" are skipped.
    if (l.empty() || l.front() == ';' || l.front() == '#') continue;
    if (l.front() == '[') {
      // The section name is the trimmed text between "[" and the first "]" (the rest of the line
      // if there is none), so "[ install ]" matches and any other header ends the install section.
      inInstall =
          trim(l.substr(1, l.find(']') == std::string_view::npos ? l.npos : l.find(']') - 1)) == "install";
      continue;
    }
    auto eq = l.find('=');
    if (!inInstall || eq == std::string_view::npos) continue;
    // The first matching key wins; keys compare exactly, case included.
    if (trim(l.substr(0, eq)) == key) return std::string(trim(l.substr(eq + 1)));
  }
  return {};
}

std::string serviceBaseUrl(const std::filesystem::path& installIni) {
  std::string url = installValue(installIni, "serviceurl");
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

}  // namespace tml::app
