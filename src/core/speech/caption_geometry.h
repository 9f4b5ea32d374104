#pragma once

#include <optional>

namespace tml::speech {

// The caption window's fixed sizes, in pixels.
inline constexpr int kCaptionMinWidth = 300;
inline constexpr int kCaptionToolbarPanelHeight = 27;
inline constexpr int kCaptionToolbarWidth = 190;
inline constexpr int kCaptionToolbarHeight = 23;
inline constexpr int kCaptionToolbarTop = 2;
inline constexpr int kCaptionResizeBorder = 8;

struct CaptionRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

enum class ToolbarPlace { Above, Below };

// The window is never narrower than the minimum, whatever the settings say.
int captionWidth(int requested);

// The toolbar's left edge inside its panel, centred.
int captionToolbarLeft(int panelWidth);

// The width to store after a resize: only once the window is set up and
// while it is shown, so configuring or a hidden window never writes it.
std::optional<int> captionWidthToStore(bool setUp, bool visible, int width);

struct CaptionDrag {
  int windowLeft = 0;
  int windowTop = 0;
  ToolbarPlace toolbar = ToolbarPlace::Above;
};

// A drag by the toolbar moved the window's top-left corner to (left, top).
// The text panel (relative to the window) is kept on the screen, touching the
// edge it would pass; then the toolbar goes below the text when its panel
// (relative to the window) reaches the screen's top, above it when it reaches
// the bottom, and otherwise stays where it was.
CaptionDrag dragCaption(int left, int top, const CaptionRect& textPanel, const CaptionRect& toolbarPanel,
                        int screenWidth, int screenHeight, ToolbarPlace toolbar);

// Where the caption is stored after a drag: the text panel's screen position.
struct CaptionPosition {
  int left = 0;
  int top = 0;
};
CaptionPosition captionPosition(int windowLeft, int windowTop, const CaptionRect& textPanel);

// The toolbar's hide timer ticks every 200 ms from the moment the mouse came
// over the caption: it stays for the first four ticks, then until a tick
// finds the cursor outside the window. Ticks count from 1.
bool hideCaptionToolbar(int tick, bool cursorInsideWindow);
// Inside the window's rectangle, edges included.
bool insideCaption(const CaptionRect& window, int x, int y);

}  // namespace tml::speech
