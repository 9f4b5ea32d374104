#include "app/service_address.h"

#include <fstream>

namespace tml::app {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool isBrowsableAddress(std::string_view address) {
  return startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://");
}

std::string installValue(const std::filesystem::path& installIni, std::string_view key) {
  std::ifstream in(installIni, std::ios::binary);
  std::string line;
  bool inInstall = false;
  while (std::getline(in, line)) {
    std::string_view l = trim(line);
    if (l.empty() || l.front() == ';' || l.front() == '#') continue;
    if (l.front() == '[') {
      inInstall =
          trim(l.substr(1, l.find(']') == std::string_view::npos ? l.npos : l.find(']') - 1)) == "install";
      continue;
    }
    auto eq = l.find('=');
    if (!inInstall || eq == std::string_view::npos) continue;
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
