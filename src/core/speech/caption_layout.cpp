#include "speech/caption_layout.h"

#include <algorithm>

#include "speech/speech_text.h"

namespace tml::speech {

namespace {

constexpr std::string_view kFullWidthChar = "中";
// The text store's left and right margins together.
constexpr int kStoreMargins = 6;

struct Char {
  std::string_view bytes;
  std::size_t units;  // store offset units: 1 half-width, 2 full-width
  bool wide() const { return units == 2; }
  bool space() const { return bytes == " "; }
};

}  // namespace

double captionStoreWidth(std::string_view utf8) {
  double width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = utf8Length(static_cast<unsigned char>(utf8[i]));
    width += n == 1 ? kCaptionStoreCharWidth / 2.0 : kCaptionStoreCharWidth;
    i += n;
  }
  return width;
}

int changecaplen(const TextWidth& captionFont, int labelWidth) {
  std::string text(kFullWidthChar);
  int k = 0;
  // A font that measures nothing would never fill the label; a label is never
  // thousands of characters wide.
  while (captionFont(text) < labelWidth && k < 4096) {
    text += kFullWidthChar;
    ++k;
  }
  return k;
}

std::vector<CaptionLine> wrapCaption(std::string_view utf8, int storeWidth, const TextWidth& measure) {
  const double room = storeWidth - kStoreMargins;
  std::vector<CaptionLine> lines;
  std::size_t offset = 0;  // store units of everything before the current paragraph character
  std::size_t i = 0;
  while (true) {
    // One paragraph: up to the next line break.
    std::vector<Char> chars;
    std::size_t paragraphBegin = offset;
    while (i < utf8.size() && utf8[i] != '\r' && utf8[i] != '\n') {
      std::size_t n = std::min(utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
      chars.push_back(Char{utf8.substr(i, n), n == 1 ? 1u : 2u});
      i += n;
    }
    std::size_t lineStart = 0;  // index into chars
    std::size_t lineBegin = paragraphBegin;
    auto emit = [&](std::size_t from, std::size_t to, std::size_t begin) {
      CaptionLine line;
      line.begin = begin;
      line.end = begin;
      for (std::size_t c = from; c < to; ++c) {
        line.text += chars[c].bytes;
        line.end += chars[c].units;
      }
      lines.push_back(line);
      return line.end;
    };
    std::string current;
    std::size_t breakAt = 0;  // last index a line may end before; 0: none yet
    for (std::size_t c = 0; c < chars.size(); ++c) {
      std::string candidate = current + std::string(chars[c].bytes);
      if (c > lineStart && measure(candidate) > room && !chars[c].space()) {
        std::size_t cut = breakAt > lineStart ? breakAt : c;
        if (chars[c].wide()) cut = c;
        lineBegin = emit(lineStart, cut, lineBegin);
        lineStart = cut;
        breakAt = 0;
        current.clear();
        for (std::size_t d = lineStart; d <= c; ++d) current += chars[d].bytes;
      } else {
        current = std::move(candidate);
      }
      if (chars[c].space() || chars[c].wide()) breakAt = c + 1;
    }
    lineBegin = emit(lineStart, chars.size(), lineBegin);
    offset = lineBegin;
    if (i >= utf8.size()) break;
    // The line break: CR LF, or a lone CR or LF, each byte one unit.
    std::size_t breakLength = (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ? 2 : 1;
    i += breakLength;
    offset += breakLength;
    if (i >= utf8.size()) break;  // a final line break opens no empty line
  }
  return lines;
}

const CaptionLine* captionLineIn(const std::vector<CaptionLine>& lines, std::size_t offset) {
  if (lines.empty()) return nullptr;
  // The last line that begins at or before the offset; the first line holds
  // everything before it.
  auto after = std::upper_bound(lines.begin() + 1, lines.end(), offset,
                                [](std::size_t o, const CaptionLine& line) { return o < line.begin; });
  return &*(after - 1);
}

std::string captionLineAt(std::string_view utf8, std::size_t offset, int storeWidth,
                          const TextWidth& measure) {
  const std::vector<CaptionLine> lines = wrapCaption(utf8, storeWidth, measure);
  const CaptionLine* line = captionLineIn(lines, offset);
  return line ? line->text : std::string();
}

}  // namespace tml::speech
