#pragma once

#include <optional>

#include "skins/skin_file.h"

namespace tml::skins {

// How the window's title band (the title, the search box, the pane tabs)
// takes a skin's colours: the text in the skin's text colour on a panel
// colour that keeps it readable, the tabs flat in the frame colour.
struct ChromeColours {
  Rgb text;
  Rgb frame;
  Rgb panel;
};

// WCAG contrast ratio of two colours, 1 (same) to 21 (black on white).
double contrastRatio(Rgb a, Rgb b);

// The title band's colours; none for a skin without a main record (the
// window keeps its plain look). The panel is the skin's own colour (frame
// colour or a gradient colour of a background) that contrasts most with the
// text colour, darkened or lightened until the text reads at 4.5:1, so a
// light text colour always gets a dark panel under it.
std::optional<ChromeColours> chromeColours(const Skin& skin);

}  // namespace tml::skins
