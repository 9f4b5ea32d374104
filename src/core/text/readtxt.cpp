#include "text/readtxt.h"

#include "fs/atomic_file.h"

namespace tml::text {

namespace {

// Appends text with its line breaks normalised, copying the runs between
// breaks whole: the e-book export pushes every chapter of a book through here.
void appendNormalised(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t brk = text.find_first_of("\r\n", i);
    if (brk == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, brk - i)).append("\r\n");
    i = brk + 1;
    if (text[brk] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  if (out.size() > start && !std::string_view(out).substr(start).ends_with("\r\n")) out += "\r\n";
}

}  // namespace

std::string normaliseLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  appendNormalised(out, text);
  return out;
}

std::string readtxt(const std::filesystem::path& path) {
  std::string out;
  appendReadtxt(path, out);
  return out;
}

bool appendReadtxt(const std::filesystem::path& path, std::string& out) {
  thread_local std::string bytes;
  if (!fs::readFile(path, bytes)) return false;
  appendNormalised(out, bytes);
  return true;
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
