#pragma once

#include "settings/settings_table.h"
#include "skins/window_geometry.h"

namespace tml::skins {

// The frame's size as the options hold it.
FrameSize storedFrameSize(const settings::SettingsTable& table);

// After maximise or restore: fullscreen "1" or "0", written at once unless
// the options are being applied (writesetx skips then).
void storeMaximised(settings::SettingsTable& table, bool maximised);

// At the end of a move or resize: not maximised, and the frame's size, all
// three written at once unless the options are being applied.
void storeFrame(settings::SettingsTable& table, const Rect& frame);

// The window rectangle a restore gives: the stored frame size, centred.
Rect restoredWindow(const settings::SettingsTable& table, const Margins& margins, const ScreenArea& screen);

// Choosing a skin: defaultskin, written at once.
void storeSkinChoice(settings::SettingsTable& table, std::string_view fileName);

}  // namespace tml::skins
