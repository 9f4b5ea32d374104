#include "app/close_policy.h"

namespace tml::app {

CloseState closeset(std::string_view closehide, std::string_view closenoqr, bool trayAvailable) {
  const CloseChoice keep = trayAvailable ? CloseChoice::HideToTray : CloseChoice::Minimise;
  return {closehide == "1" ? keep : CloseChoice::Quit, closenoqr == "1"};
}

std::string_view keepRunningCaption(bool trayAvailable) {
  return trayAvailable ? "最下化到系统托盘(同时隐藏字幕)" : "最小化窗口";
}

}  // namespace tml::app
