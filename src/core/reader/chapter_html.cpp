#include "reader/chapter_html.h"

#include <cctype>

#include "text/codec.h"
#include "text/html.h"
#include "text/readtxt.h"

namespace tml::reader {

namespace {

constexpr std::string_view kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;";
constexpr std::string_view kBreak = "<br>&nbsp;&nbsp;&nbsp;&nbsp;";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Length of a character reference at text[0] ("&amp;", "&#20320;", "&#x4F60;"),
// or 0 when there is none.
std::size_t referenceLength(std::string_view text) {
  std::size_t i = 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    std::size_t start = i;
    while (i < text.size() && i - start < 7 && (hex ? isHex(text[i]) : isDigit(text[i]))) ++i;
    if (i == start) return 0;
  } else {
    std::size_t start = i;
    while (i < text.size() && i - start < 32 && (isAlpha(text[i]) || (i > start && isDigit(text[i])))) ++i;
    if (i == start) return 0;
  }
  return i < text.size() && text[i] == ';' ? i + 1 : 0;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// A harmless formatting tag without attributes: its length, else 0.
std::size_t plainTagLength(std::string_view text) {
  for (std::string_view tag : {"<br>", "<br/>", "<br />", "<p>", "</p>"}) {
    if (startsWithNoCase(text, tag)) return tag.size();
  }
  return 0;
}

// The image tag the download worker writes: <img src="B\C\N.ext">. Returns
// its length and the address to use in the page (forward slashes), else 0.
std::size_t storedImageLength(std::string_view text, std::string* src) {
  constexpr std::string_view kOpen = "<img src=\"";
  if (text.substr(0, kOpen.size()) != kOpen) return 0;
  std::size_t i = kOpen.size();
  std::string path;
  for (int part = 0; part < 3; ++part) {
    std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == start || i - start > 19) return 0;
    path.append(text.substr(start, i - start));
    if (part < 2) {
      if (i >= text.size() || text[i] != '\\') return 0;
      path += '/';
      ++i;
    }
  }
  if (i >= text.size() || text[i] != '.') return 0;
  std::size_t extStart = i++;
  while (i < text.size() && std::islower(static_cast<unsigned char>(text[i]))) ++i;
  std::string_view ext = text.substr(extStart, i - extStart);
  static constexpr std::string_view kExts[] = {".bmp", ".jpg", ".gif", ".pcx", ".png",
                                               ".psd", ".ras", ".sgi", ".tif"};
  bool known = false;
  for (auto e : kExts) known = known || e == ext;
  if (!known || text.substr(i, 2) != "\">") return 0;
  path.append(ext);
  *src = std::move(path);
  return i + 2;
}

}  // namespace

std::string stohtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  // The length test is on the text after the line breaks became markup, in
  // the local code page, so a one-character line is long enough.
  std::size_t breaks = 0;
  for (std::size_t p = text.find("\r\n"); p != std::string_view::npos; p = text.find("\r\n", p + 2)) ++breaks;
  const std::size_t converted = text::utf8ToGbk(text).size() + breaks * (kBreak.size() - 2);
  const bool indent = converted > 4 && text.substr(0, 4) != "<img";
  if (indent) out += kIndent;
  for (std::size_t i = 0; i < text.size();) {
    std::string_view rest = text.substr(i);
    if (rest.substr(0, 2) == "\r\n") {
      out += kBreak;
      i += 2;
      continue;
    }
    std::size_t n = 0;
    std::string src;
    if (rest[0] == '&') {
      n = referenceLength(rest);
      if (n) out.append(rest.substr(0, n));
    } else if (rest[0] == '<') {
      if ((n = storedImageLength(rest, &src))) {
        out += "<img src=\"" + src + "\">";
      } else if ((n = plainTagLength(rest))) {
        out.append(rest.substr(0, n));
      }
    }
    if (n == 0) {
      text::appendEscapedHtml(out, rest.substr(0, 1));
      n = 1;
    }
    i += n;
  }
  return out;
}

std::string zjviewxxFill(std::string_view bodyHtml, std::string_view title, std::string_view contentHtml) {
  constexpr std::string_view kTitle = "[[title]]";
  constexpr std::string_view kContent = "[[content]]";
  const std::string escapedTitle = text::escapeHtml(title);
  std::string out;
  out.reserve(bodyHtml.size() + contentHtml.size());
  for (std::size_t i = 0; i < bodyHtml.size();) {
    std::string_view rest = bodyHtml.substr(i);
    if (rest.substr(0, kTitle.size()) == kTitle) {
      out += escapedTitle;
      i += kTitle.size();
    } else if (rest.substr(0, kContent.size()) == kContent) {
      out.append(contentHtml);
      i += kContent.size();
    } else {
      out += rest[0];
      ++i;
    }
  }
  return out;
}

std::string chapterContentHtml(const std::filesystem::path& chapterFile) {
  return stohtml(text::gbkToUtf8(text::readtxt(chapterFile)));
}

}  // namespace tml::reader
