#pragma once

#include <optional>
#include <string_view>

#include "skins/skin_file.h"

namespace tml::skins {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool operator==(const Rect&) const = default;
};

struct Point {
  int x = 0, y = 0;
};

// Largest coordinate or size handed to the window system; skin numbers are
// free, so results are kept within what a window can take.
inline constexpr int kMaxCoordinate = 16777215;

// Where an element of a skin lies on a window of windowWidth × windowHeight,
// by placement mode 0–8 (which window edges it follows when the window is
// resized). Any other mode places nothing. Sizes never go below 0.
std::optional<Rect> placeElement(int mode, const ElementGeometry& geometry, int windowWidth,
                                 int windowHeight);

// The space a skin leaves around the frame; no skin: none.
struct Margins {
  int top = 0, bottom = 0, left = 0, right = 0;
};
Margins skinMargins(const Skin& skin);

// The smallest frame a move or resize may leave.
inline constexpr int kMinFrameWidth = 800;
inline constexpr int kMinFrameHeight = 500;

// The window's rectangle for a frame rectangle (both on the screen): the
// frame plus the margins.
Rect windowForFrame(const Rect& frame, const Margins& margins);
// The frame inside a window, and the content panel 1 pixel inside the frame
// (both relative to the window).
Rect frameInWindow(int windowWidth, int windowHeight, const Margins& margins);
Rect contentInFrame(const Rect& frame);

// The usable part of the screen (without panels the desktop reserves).
struct ScreenArea {
  int left = 0, top = 0, width = 0, height = 0;
};

// The frame of frameWidth × frameHeight centred on the screen, as a window
// rectangle; halves are rounded toward zero.
Rect centredWindow(int frameWidth, int frameHeight, const Margins& margins, const ScreenArea& screen);
// The maximised window: the frame fills the usable screen and the margins lie
// outside it.
Rect maximisedWindow(const Margins& margins, const ScreenArea& screen);

// The frame size the options width and height give (a value that is not a
// positive number gives the default 800 or 600).
struct FrameSize {
  int width = 800;
  int height = 600;
};
FrameSize storedFrameSize(std::string_view width, std::string_view height);

// What a press on the frame line or on the window starts. The numbers are
// the ones the resize code has always used: corners 1–4 clockwise from the
// top left, edges 5–8 left, top, right, bottom, 9 a move.
enum class DragMode {
  None = 0,
  TopLeft = 1,
  TopRight = 2,
  BottomRight = 3,
  BottomLeft = 4,
  Left = 5,
  Top = 6,
  Right = 7,
  Bottom = 8,
  Move = 9
};

// Within this many pixels of the frame's edge a press resizes.
inline constexpr int kResizeBorder = 5;

// The resize a press at point (relative to the frame's top left) starts on a
// frame of frameWidth × frameHeight; None inside the border or outside the frame.
DragMode frameHitMode(Point point, int frameWidth, int frameHeight);

// One step of a move or resize: the rubber band's new rectangle when the
// cursor (on the screen) is at cursor. grab is the cursor's offset from the
// frame's top left when the move began. An edge whose new place would make
// the frame narrower than 800 or lower than 500 stays where it was.
Rect dragRect(const Rect& current, DragMode mode, Point cursor, Point grab);

}  // namespace tml::skins
