#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_table.h"

namespace tml::settings {

// An option that holds a number: optional sign and decimal digits, nothing
// else, within the range of int. Anything else is not a number.
std::optional<int> parseSettingNumber(std::string_view text);

// What applying the loaded options does to the running program (useset).
// usesetx applies only autostart, the three hot keys and captionLocked.
struct UseSetPlan {
  bool autostart = false;  // autostart is "1"
  // Window size from width/height; a dimension that is not a positive number
  // stays as the layout gives it; then each is cut to the screen. The stored
  // values are not changed.
  int windowWidth = 0;
  int windowHeight = 0;
  std::optional<int> volume;   // voicevolume when it is a number, kept within 0..100
  bool captionLocked = false;  // lockcap is "1"
  bool maximise = false;       // fullscreen is "1"
  std::string showKey;
  std::string capKey;
  std::string bossKey;
};

UseSetPlan planUseset(const SettingsTable& table, int screenWidth, int screenHeight, int layoutWidth,
                      int layoutHeight);

}  // namespace tml::settings
