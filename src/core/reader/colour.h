#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tml::reader {

// A colour as the settings and templates keep it: 24-bit RGB with red in the
// low byte and blue in bits 16-23. System colour names are the GUI's to
// resolve before they reach these functions.
using Colour = std::uint32_t;

constexpr Colour rgb(int r, int g, int b) {
  return Colour(r & 0xFF) | (Colour(g & 0xFF) << 8) | (Colour(b & 0xFF) << 16);
}
constexpr int redOf(Colour c) { return int(c & 0xFF); }
constexpr int greenOf(Colour c) { return int((c >> 8) & 0xFF); }
constexpr int blueOf(Colour c) { return int((c >> 16) & 0xFF); }

// "#RRGGBB" with upper-case digits.
std::string ColorToHtml(Colour colour);

// Lenient reading of colour text: "#", runs of three spaces and double quotes
// are dropped, then characters 1-2, 3-4 and 5-6 are red, green and blue in
// hexadecimal; a part that is missing or not hexadecimal counts as 0.
Colour HtmlToColor(std::string_view text);

}  // namespace tml::reader
