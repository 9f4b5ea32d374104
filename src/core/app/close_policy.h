#pragma once

#include <string_view>

namespace tml::app {

// What the close button does, as the close dialog holds it.
enum class CloseChoice { HideToTray, Quit };

struct CloseState {
  CloseChoice choice = CloseChoice::HideToTray;
  bool noAsk = false;  // "不再提示"
};

// closeset: the dialog's state from the options closehide and closenoqr.
CloseState closeset(std::string_view closehide, std::string_view closenoqr);

// The option values the dialog stores for a choice and for its box.
inline constexpr std::string_view closehideValue(CloseChoice c) {
  return c == CloseChoice::HideToTray ? "1" : "0";
}
inline constexpr std::string_view closenoqrValue(bool noAsk) { return noAsk ? "1" : "0"; }

}  // namespace tml::app
