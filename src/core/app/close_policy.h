#pragma once

#include <string_view>

namespace tml::app {

// What the close button does, as the close dialog holds it. Without a system
// tray a hidden window could only come back by the boss key, so the first
// choice then minimises the window instead of hiding it.
enum class CloseChoice { HideToTray, Minimise, Quit };

struct CloseState {
  CloseChoice choice = CloseChoice::HideToTray;
  bool noAsk = false;  // "不再提示"
};

// closeset: the dialog's state from the options closehide and closenoqr, on a
// desktop with or without a system tray.
CloseState closeset(bool closehide, bool closenoqr, bool trayAvailable);

// The caption of the dialog's first choice (hide or minimise).
std::string_view keepRunningCaption(bool trayAvailable);

// The closehide value the dialog stores for a choice. Hiding and minimising
// are one option, so the choice follows the tray when it comes and goes.
inline constexpr bool closehideValue(CloseChoice c) { return c != CloseChoice::Quit; }

}  // namespace tml::app
