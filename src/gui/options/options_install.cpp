#include "options/options_install.h"

#include "app/feature_shell.h"
#include "options/timer_dialog.h"

namespace tml::gui {

OptionsFeatures installOptions(FeatureShell& shell, OptionsSetup setup) {
  OptionsFeatures f;
  f.dialog = new OptionsDialog(shell, std::move(setup.voices));
  shell.registerDialog(DialogSlot::Options, f.dialog);
  OptionsDialog* dialog = f.dialog;
  shell.provide(Command::options, dialog, [dialog] { dialog->showset(OptionsDialog::Basic); });

  if (!setup.clock) setup.clock = [] { return std::chrono::steady_clock::now(); };
  if (!setup.runner) setup.runner = app::runCommand;
  f.timers = new AppTimerDriver(shell, std::move(setup.clock), std::move(setup.runner));
  TimerDialog* timerDialog = f.timers->dialog();
  shell.provide(Command::timer, timerDialog, [timerDialog] { timerDialog->open(); });
  return f;
}

}  // namespace tml::gui
