#include "settings/use_set_plan.h"

#include <algorithm>

namespace tml::settings {

UseSetxPlan planUsesetx(const SettingsTable& table) {
  UseSetxPlan plan;
  plan.autostart = table.choice(autostart);
  plan.captionLocked = table.get(lockcap);
  plan.showKey = table.get(showkey);
  plan.capKey = table.get(capkey);
  plan.bossKey = table.get(bosskey);
  return plan;
}

UseSetPlan planUseset(const SettingsTable& table, int screenWidth, int screenHeight, int layoutWidth,
                      int layoutHeight) {
  auto dimension = [&](SettingValue<int> entry, int layout, int screen) {
    auto v = table.number(entry);
    // A size of zero or less cannot be shown; the layout's size stands then.
    int size = (v && *v > 0) ? *v : layout;
    return screen > 0 ? std::min(size, screen) : size;
  };
  UseSetPlan plan;
  static_cast<UseSetxPlan&>(plan) = planUsesetx(table);
  plan.windowWidth = dimension(width, layoutWidth, screenWidth);
  plan.windowHeight = dimension(height, layoutHeight, screenHeight);
  plan.volume = table.number(voicevolume);
  plan.maximise = table.get(fullscreen);
  return plan;
}

}  // namespace tml::settings
