#include "reader/colour.h"

#include <cstdio>

namespace tml::reader {

namespace {

int hexPart(std::string_view text, std::size_t from) {
  if (from >= text.size()) return 0;
  std::string_view part = text.substr(from, 2);
  int value = 0;
  for (char c : part) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    value = value * 16 + digit;
  }
  return value;
}

std::string eraseAll(std::string text, std::string_view what) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(what, pos)) != std::string::npos; pos = hit + what.size()) {
    out.append(text, pos, hit - pos);
  }
  out.append(text, pos);
  return out;
}

}  // namespace

std::string ColorToHtml(Colour colour) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%.2X%.2X%.2X", redOf(colour), greenOf(colour), blueOf(colour));
  return buf;
}

Colour HtmlToColor(std::string_view text) {
  // Each removal runs over the whole result of the one before, so "# " runs
  // that close up into three spaces are removed as well.
  std::string cleaned = eraseAll(std::string(text), "#");
  cleaned = eraseAll(std::move(cleaned), "   ");
  cleaned = eraseAll(std::move(cleaned), "\"");
  return rgb(hexPart(cleaned, 0), hexPart(cleaned, 2), hexPart(cleaned, 4));
}

}  // namespace tml::reader
