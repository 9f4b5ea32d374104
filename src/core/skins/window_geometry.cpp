#include "skins/window_geometry.h"

#include <algorithm>
#include <cstdint>

namespace tml::skins {

namespace {

int clampCoord(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, -kMaxCoordinate, kMaxCoordinate));
}
int clampSize(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, kMaxCoordinate)); }

std::optional<int> positiveNumber(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v > 0 ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

std::optional<Rect> placeElement(int mode, const ElementGeometry& g, int windowWidth, int windowHeight) {
  const std::int64_t W = windowWidth, H = windowHeight;
  std::int64_t width = g.width, height = g.height, left = g.left, top = g.top;
  const std::int64_t fromRight = W - g.right - static_cast<std::int64_t>(g.width);
  const std::int64_t fromBottom = H - g.bottom - static_cast<std::int64_t>(g.height);
  const std::int64_t stretchedWidth = W - g.left - static_cast<std::int64_t>(g.right);
  const std::int64_t stretchedHeight = H - g.top - static_cast<std::int64_t>(g.bottom);
  switch (mode) {
    case 0:
      break;
    case 1:
      top = fromBottom;
      break;
    case 2:
      left = fromRight;
      break;
    case 3:
      left = fromRight;
      top = fromBottom;
      break;
    case 4:
      width = stretchedWidth;
      break;
    case 5:
      width = stretchedWidth;
      top = fromBottom;
      break;
    case 6:
      height = stretchedHeight;
      break;
    case 7:
      height = stretchedHeight;
      left = fromRight;
      break;
    case 8:
      width = stretchedWidth;
      height = stretchedHeight;
      break;
    default:
      return std::nullopt;
  }
  return Rect{clampCoord(left), clampCoord(top), clampSize(width), clampSize(height)};
}

Margins skinMargins(const Skin& skin) {
  if (!skin.main) return {};
  return Margins{skin.main->topMargin, skin.main->bottomMargin, skin.main->leftMargin,
                 skin.main->rightMargin};
}

Rect windowForFrame(const Rect& frame, const Margins& m) {
  return Rect{clampCoord(static_cast<std::int64_t>(frame.left) - m.left),
              clampCoord(static_cast<std::int64_t>(frame.top) - m.top),
              clampSize(static_cast<std::int64_t>(frame.width) + m.left + m.right),
              clampSize(static_cast<std::int64_t>(frame.height) + m.top + m.bottom)};
}

Rect frameInWindow(int windowWidth, int windowHeight, const Margins& m) {
  return Rect{m.left, m.top, clampSize(static_cast<std::int64_t>(windowWidth) - m.left - m.right),
              clampSize(static_cast<std::int64_t>(windowHeight) - m.top - m.bottom)};
}

Rect contentInFrame(const Rect& frame) {
  return Rect{frame.left + 1, frame.top + 1, std::max(0, frame.width - 2), std::max(0, frame.height - 2)};
}

Rect centredWindow(int frameWidth, int frameHeight, const Margins& m, const ScreenArea& screen) {
  const Rect frame{clampCoord(screen.left + (static_cast<std::int64_t>(screen.width) - frameWidth) / 2),
                   clampCoord(screen.top + (static_cast<std::int64_t>(screen.height) - frameHeight) / 2),
                   frameWidth, frameHeight};
  return windowForFrame(frame, m);
}

Rect maximisedWindow(const Margins& m, const ScreenArea& screen) {
  return windowForFrame(Rect{screen.left, screen.top, screen.width, screen.height}, m);
}

FrameSize storedFrameSize(std::string_view width, std::string_view height) {
  FrameSize size;
  if (auto w = positiveNumber(width)) size.width = *w;
  if (auto h = positiveNumber(height)) size.height = *h;
  return size;
}

DragMode frameHitMode(Point p, int frameWidth, int frameHeight) {
  if (p.x < 0 || p.y < 0 || p.x >= frameWidth || p.y >= frameHeight) return DragMode::None;
  const bool left = p.x < kResizeBorder, right = p.x >= frameWidth - kResizeBorder;
  const bool top = p.y < kResizeBorder, bottom = p.y >= frameHeight - kResizeBorder;
  if (top && left) return DragMode::TopLeft;
  if (top && right) return DragMode::TopRight;
  if (bottom && right) return DragMode::BottomRight;
  if (bottom && left) return DragMode::BottomLeft;
  if (left) return DragMode::Left;
  if (top) return DragMode::Top;
  if (right) return DragMode::Right;
  if (bottom) return DragMode::Bottom;
  return DragMode::None;
}

Rect dragRect(const Rect& r, DragMode mode, Point cursor, Point grab) {
  if (mode == DragMode::Move)
    return Rect{clampCoord(static_cast<std::int64_t>(cursor.x) - grab.x),
                clampCoord(static_cast<std::int64_t>(cursor.y) - grab.y), r.width, r.height};
  int left = r.left, top = r.top, right = r.right(), bottom = r.bottom();
  const bool moveLeft = mode == DragMode::TopLeft || mode == DragMode::BottomLeft || mode == DragMode::Left;
  const bool moveRight =
      mode == DragMode::TopRight || mode == DragMode::BottomRight || mode == DragMode::Right;
  const bool moveTop = mode == DragMode::TopLeft || mode == DragMode::TopRight || mode == DragMode::Top;
  const bool moveBottom =
      mode == DragMode::BottomLeft || mode == DragMode::BottomRight || mode == DragMode::Bottom;
  if (moveLeft && right - cursor.x >= kMinFrameWidth) left = cursor.x;
  if (moveRight && cursor.x - left >= kMinFrameWidth) right = cursor.x;
  if (moveTop && bottom - cursor.y >= kMinFrameHeight) top = cursor.y;
  if (moveBottom && cursor.y - top >= kMinFrameHeight) bottom = cursor.y;
  return Rect{left, top, right - left, bottom - top};
}

}  // namespace tml::skins
