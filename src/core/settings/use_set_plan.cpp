#include "settings/use_set_plan.h"

#include <algorithm>
#include <charconv>

namespace tml::settings {

std::optional<int> parseSettingNumber(std::string_view text) {
  // from_chars takes a "-" sign but not "+"; after a "+" only digits may follow.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && (text.front() < '0' || text.front() > '9'))) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

UseSetPlan planUseset(const SettingsTable& table, int screenWidth, int screenHeight, int layoutWidth,
                      int layoutHeight) {
  auto dimension = [&](int entry, int layout, int screen) {
    auto v = parseSettingNumber(table.get(entry));
    // A size of zero or less cannot be shown; the layout's size stands then.
    int size = (v && *v > 0) ? *v : layout;
    return screen > 0 ? std::min(size, screen) : size;
  };
  UseSetPlan plan;
  plan.autostart = table.get(autostart) == "1";
  plan.windowWidth = dimension(width, layoutWidth, screenWidth);
  plan.windowHeight = dimension(height, layoutHeight, screenHeight);
  if (auto v = parseSettingNumber(table.get(voicevolume))) plan.volume = std::clamp(*v, 0, 100);
  plan.captionLocked = table.get(lockcap) == "1";
  plan.maximise = table.get(fullscreen) == "1";
  plan.showKey = table.get(showkey);
  plan.capKey = table.get(capkey);
  plan.bossKey = table.get(bosskey);
  return plan;
}

}  // namespace tml::settings
