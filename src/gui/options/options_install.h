#pragma once

#include "app/shutdown.h"
#include "app/timers.h"
#include "options/options_dialog.h"

namespace tml::gui {

class AppTimerDriver;
class FeatureShell;

struct OptionsSetup {
  OptionsDialog::VoiceList voices;  // the speech engine's voices; none: an empty list
  app::TimerClock clock;            // none: the steady clock
  app::CommandRunner runner;        // none: the real programs
};

struct OptionsFeatures {
  OptionsDialog* dialog = nullptr;
  AppTimerDriver* timers = nullptr;
};

// The options dialog ("系统配置", the tray's "选项配置") and the two timers
// with their dialog ("定时设置").
OptionsFeatures installOptions(FeatureShell& shell, OptionsSetup setup = {});

}  // namespace tml::gui
