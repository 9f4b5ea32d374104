/*
 * Turns the close options into the close dialog's state and the caption of its first choice,
 * replacing tray hiding by minimising when there is no tray.
 */
#include "app/close_policy.h"

namespace tml::app {

CloseState closeset(bool closehide, bool closenoqr, bool trayAvailable) {
  // closehide true without a tray gives Minimise; closehide false gives Quit whether or not a tray
  // exists.
  const CloseChoice keep = trayAvailable ? CloseChoice::HideToTray : CloseChoice::Minimise;
  return {closehide ? keep : CloseChoice::Quit, closenoqr};
}

std::string_view keepRunningCaption(bool trayAvailable) {
  return trayAvailable ? "最下化到系统托盘(同时隐藏字幕)" : "最小化窗口";
}

}  // namespace tml::app
