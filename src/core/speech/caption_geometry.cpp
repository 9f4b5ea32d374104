#include "speech/caption_geometry.h"

#include <algorithm>

namespace tml::speech {

int captionWidth(int requested) { return std::max(requested, kCaptionMinWidth); }

int captionToolbarLeft(int panelWidth) { return (panelWidth - kCaptionToolbarWidth) / 2; }

std::optional<int> captionWidthToStore(bool setUp, bool visible, int width) {
  if (!setUp || !visible) return std::nullopt;
  return captionWidth(width);
}

CaptionDrag dragCaption(int left, int top, const CaptionRect& textPanel, const CaptionRect& toolbarPanel,
                        int screenWidth, int screenHeight, ToolbarPlace toolbar) {
  CaptionDrag d{left, top, toolbar};
  if (d.windowLeft + textPanel.left < 0)
    d.windowLeft = -textPanel.left;
  else if (d.windowLeft + textPanel.left + textPanel.width > screenWidth)
    d.windowLeft = screenWidth - textPanel.left - textPanel.width;
  if (d.windowTop + textPanel.top < 0)
    d.windowTop = -textPanel.top;
  else if (d.windowTop + textPanel.top + textPanel.height > screenHeight)
    d.windowTop = screenHeight - textPanel.top - textPanel.height;
  if (d.windowTop + toolbarPanel.top <= 0)
    d.toolbar = ToolbarPlace::Below;
  else if (d.windowTop + toolbarPanel.top + toolbarPanel.height >= screenHeight)
    d.toolbar = ToolbarPlace::Above;
  return d;
}

CaptionPosition captionPosition(int windowLeft, int windowTop, const CaptionRect& textPanel) {
  return {windowLeft + textPanel.left, windowTop + textPanel.top};
}

bool hideCaptionToolbar(int tick, bool cursorInsideWindow) { return tick > 4 && !cursorInsideWindow; }

bool insideCaption(const CaptionRect& window, int x, int y) {
  return x >= window.left && x <= window.left + window.width && y >= window.top &&
         y <= window.top + window.height;
}

}  // namespace tml::speech
