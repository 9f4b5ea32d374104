#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_table.h"

namespace tml::settings {

// What applying the loaded options does to the running program. useset and
// usesetx share the steps of UseSetxPlan (autostart, the three hot keys and
// the caption lock); useset also sizes the window and sets the volume.
struct UseSetxPlan {
  // Write (true) or remove (false) the autostart entry; nothing when the
  // option holds neither "1" nor "0".
  std::optional<bool> autostart;
  bool captionLocked = false;
  std::string showKey;
  std::string capKey;
  std::string bossKey;
};

UseSetxPlan planUsesetx(const SettingsTable& table);

struct UseSetPlan : UseSetxPlan {
  // Window size from width/height; a dimension that is not a positive number
  // stays as the layout gives it; then each is cut to the screen. The stored
  // values are not changed.
  int windowWidth = 0;
  int windowHeight = 0;
  std::optional<int> volume;  // voicevolume when it is a number, kept within 0..100
  bool maximise = false;      // fullscreen
};

UseSetPlan planUseset(const SettingsTable& table, int screenWidth, int screenHeight, int layoutWidth,
                      int layoutHeight);

}  // namespace tml::settings
