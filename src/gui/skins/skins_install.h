#pragma once

namespace tml::gui {

class FeatureShell;
class SkinChrome;
class SkinManager;

struct SkinFeatures {
  SkinChrome* chrome = nullptr;
  SkinManager* manager = nullptr;
};

// The window's own chrome with the skin in use (applied at once, centred,
// and maximised again when the options say so), the title row's "最大化",
// and the skin manager ("皮肤管理", the title row's "皮肤切换").
SkinFeatures installSkins(FeatureShell& shell);

}  // namespace tml::gui
