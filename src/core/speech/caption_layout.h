#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::speech {

// The width of a text in pixels in some font.
using TextWidth = std::function<double(std::string_view utf8)>;

// The caption's text store draws in a 13-pixel font: a full-width character
// is 13 pixels wide, a half-width one half that.
inline constexpr int kCaptionStoreCharWidth = 13;
double captionStoreWidth(std::string_view utf8);

// changecaplen: how many full-width characters the caption label holds. One
// character is measured in the caption's font, and more are added while the
// text is narrower than the label; the count is of those added.
int changecaplen(const TextWidth& captionFont, int labelWidth);
// The text store's width for that count; it leaves room for k full-width
// characters a line, plus the store's margins.
inline int captionStoreWidthFor(int k) { return kCaptionStoreCharWidth * k + 6; }

// One wrapped line of the text store. begin and end are offsets in the
// store's units (see getlenxx); the line break that ends a line is not part
// of it.
struct CaptionLine {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
};

// Wraps the text as a word-wrapping text box of storeWidth pixels does:
// every line break of the text ends a line; a line that grows too wide
// breaks after its last space, or before a full-width character, or, for a
// single word wider than the line, inside the word.
std::vector<CaptionLine> wrapCaption(std::string_view utf8, int storeWidth,
                                     const TextWidth& measure = captionStoreWidth);

// The wrapped line that holds the store offset (a caret on a line break
// belongs to the line it ends); empty text for an empty store.
std::string captionLineAt(std::string_view utf8, std::size_t offset, int storeWidth,
                          const TextWidth& measure = captionStoreWidth);
// The same in lines wrapped once (wrapCaption), for a caller that follows
// many offsets through one text; null when there are no lines.
const CaptionLine* captionLineIn(const std::vector<CaptionLine>& lines, std::size_t offset);

}  // namespace tml::speech
