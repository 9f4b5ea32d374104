#include "skins/window_options.h"

#include <string>

namespace tml::skins {

FrameSize storedFrameSize(const settings::SettingsTable& table) {
  return storedFrameSize(table.text(settings::width), table.text(settings::height));
}

void storeMaximised(settings::SettingsTable& table, bool maximised) {
  table.set(settings::fullscreen, maximised);
  table.writesetx(settings::fullscreen);
}

void storeFrame(settings::SettingsTable& table, const Rect& frame) {
  if (!table.writable()) return;
  table.set(settings::fullscreen, false);
  table.set(settings::width, frame.width);
  table.set(settings::height, frame.height);
  table.writesetx(settings::fullscreen);
  table.writesetx(settings::width);
  table.writesetx(settings::height);
}

Rect restoredWindow(const settings::SettingsTable& table, const Margins& margins, const ScreenArea& screen) {
  const FrameSize size = storedFrameSize(table);
  return centredWindow(size.width, size.height, margins, screen);
}

void storeSkinChoice(settings::SettingsTable& table, std::string_view fileName) {
  table.set(settings::defaultskin, std::string(fileName));
  table.writesetx(settings::defaultskin);
}

}  // namespace tml::skins
