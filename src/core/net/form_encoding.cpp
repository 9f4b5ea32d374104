#include "net/form_encoding.h"

#include <vector>

namespace tml::net {

namespace {

// Lines as a string list holds them: a final line break does not start
// another (empty) line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string encodeFormValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += '+';
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string encodeForm(std::string_view formFields) {
  std::vector<std::string_view> lines = splitLines(formFields);
  std::string body;
  for (std::string_view line : lines) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      body += line;
    } else {
      body += line.substr(0, eq + 1);
      body += encodeFormValue(line.substr(eq + 1));
    }
    if (lines.size() >= 2) body += '&';
  }
  std::size_t first = 0;
  while (first < body.size() && isBlank(body[first])) ++first;
  std::size_t last = body.size();
  while (last > first && isBlank(body[last - 1])) --last;
  return body.substr(first, last - first);
}

void appendQueryValue(std::string& out, std::string_view value) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (unsigned char c : value) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}

}  // namespace tml::net
