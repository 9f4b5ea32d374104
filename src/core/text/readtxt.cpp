#include "text/readtxt.h"

#include "fs/atomic_file.h"

namespace tml::text {

std::string normaliseLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  if (!out.empty() && !out.ends_with("\r\n")) out += "\r\n";
  return out;
}

std::string readtxt(const std::filesystem::path& path) {
  std::string bytes;
  if (!fs::readFile(path, bytes)) return {};
  return normaliseLines(bytes);
}

long long zishutj(std::string_view gbk) {
  long long whole = 0;
  long long high = 0;
  for (unsigned char b : gbk) {
    if (b > 126) {
      ++high;
    } else if (b > 32) {
      ++whole;
    }
  }
  return whole + high / 2;
}

}  // namespace tml::text
