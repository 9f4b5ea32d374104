#include "app/close_policy.h"

namespace tml::app {

CloseState closeset(std::string_view closehide, std::string_view closenoqr) {
  return {closehide == "1" ? CloseChoice::HideToTray : CloseChoice::Quit, closenoqr == "1"};
}

}  // namespace tml::app
