#include "skins/skins_install.h"

#include "app/feature_shell.h"
#include "skins/skin_chrome.h"
#include "skins/skin_manager.h"

namespace tml::gui {

SkinFeatures installSkins(FeatureShell& shell) {
  SkinFeatures f;
  f.chrome = new SkinChrome(shell);
  f.manager = new SkinManager(shell, *f.chrome);
  shell.registerDialog(DialogSlot::SkinManager, f.manager);
  SkinChrome* chrome = f.chrome;
  SkinManager* manager = f.manager;
  shell.provide(Command::maximize, chrome, [chrome] { chrome->maxbClick(); });
  shell.provide(Command::skins, manager, [manager] { manager->open(); });
  shell.provide(Command::skinSwitch, manager, [manager] { manager->open(); });
  // At start-up: the skin, centred; a window the options maximised is
  // maximised again as the button does it.
  chrome->useskin(true);
  return f;
}

}  // namespace tml::gui
