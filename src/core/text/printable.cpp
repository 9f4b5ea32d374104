#include "text/printable.h"

#include <cstdint>
#include <cstdio>

namespace tml::text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of s (a scalar value,
// shortest form, no surrogate), or 0 when there is none.
std::size_t validSequence(std::string_view s, std::uint32_t& cp) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  std::size_t n = 0;
  std::uint32_t min = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

std::string printable(std::string_view s, bool keepLines) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    std::uint32_t cp = 0;
    std::size_t n = validSequence(s, cp);
    if (n == 0) {
      // One replacement per stray byte; a surrogate's three bytes are one
      // kept byte of the codec and so one replacement.
      n = 1;
      if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xED &&
          (static_cast<unsigned char>(s[1]) & 0xE0) == 0xA0 &&
          (static_cast<unsigned char>(s[2]) & 0xC0) == 0x80)
        n = 3;
      out += kReplacement;
    } else if (keepLines && (cp == '\n' || cp == '\t')) {
      out += static_cast<char>(cp);
    } else if (keepLines && cp == '\r' && s.size() > 1 && s[1] == '\n') {
      out += "\r\n";
      n = 2;
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp < 0x20 || cp == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
      out += buf;
    } else if (cp >= 0x80 && cp <= 0x9F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
      out += buf;
    } else {
      out += s.substr(0, n);
    }
    s.remove_prefix(n);
  }
  return out;
}

}  // namespace

std::string printableField(std::string_view utf8) { return printable(utf8, false); }

std::string printableText(std::string_view utf8) { return printable(utf8, true); }

std::string_view trimBlank(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace tml::text
