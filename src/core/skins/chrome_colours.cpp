#include "skins/chrome_colours.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tml::skins {

namespace {

constexpr double kReadable = 4.5;

double channel(std::uint8_t c) {
  const double v = c / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(Rgb c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }

// One step of the colour toward black or white.
Rgb toward(Rgb c, bool dark) {
  auto step = [dark](std::uint8_t v) {
    const int target = dark ? 0 : 255;
    return static_cast<std::uint8_t>(v + (target - v) / 8 + (v == target ? 0 : (dark ? -1 : 1)));
  };
  return {step(c.r), step(c.g), step(c.b)};
}

}  // namespace

double contrastRatio(Rgb a, Rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<ChromeColours> chromeColours(const Skin& skin) {
  if (!skin.main) return std::nullopt;
  const Rgb text = skin.main->textColour;
  std::vector<Rgb> candidates{skin.main->frameColour};
  for (const Background& b : skin.backgrounds) {
    candidates.push_back(b.gradientStart);
    candidates.push_back(b.gradientEnd);
  }
  Rgb panel = *std::max_element(candidates.begin(), candidates.end(), [text](Rgb a, Rgb b) {
    return contrastRatio(a, text) < contrastRatio(b, text);
  });
  // Light text wants a darker panel, dark text a lighter one; black and
  // white are reached after a bounded number of steps.
  const bool dark = luminance(text) > 0.18;
  for (int i = 0; i < 64 && contrastRatio(panel, text) < kReadable; ++i) panel = toward(panel, dark);
  return ChromeColours{text, skin.main->frameColour, panel};
}

}  // namespace tml::skins
