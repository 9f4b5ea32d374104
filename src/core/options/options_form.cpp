#include "options/options_form.h"

#include <algorithm>

namespace tml::options {

namespace {

using settings::parseSettingNumber;
using settings::SettingsTable;

// The form shows what is stored, also a number outside a control's range;
// confirm brings it into range.
void readNumber(const SettingsTable& t, settings::SettingValue<int> entry, int& control) {
  if (auto v = parseSettingNumber(t.text(entry))) control = *v;
}

void readHotKey(const SettingsTable& t, settings::SettingValue<std::string> entry, std::string_view def,
                HotKeyChoice& control) {
  const std::string value = t.get(entry);
  control.custom = value != def;
  if (control.custom) control.field = value;
}

std::string storedHotKey(const HotKeyChoice& c, std::string_view def) {
  return (c.custom && !c.field.empty()) ? c.field : std::string(def);
}

}  // namespace

OptionsForm showset(const SettingsTable& t, const OptionsForm& current, int voiceCount) {
  using namespace settings;
  OptionsForm f = current;
  f.autostart = t.get(autostart);
  f.autoup = t.get(autoup);
  f.closehide = t.get(closehide);
  f.closenoqr = t.get(closenoqr);
  f.autodbook = t.get(autodbook);
  readNumber(t, sscount, f.sscount);
  readNumber(t, ssout, f.ssout);
  readHotKey(t, showkey, kDefaultShowKey, f.showkey);
  readHotKey(t, capkey, kDefaultCapKey, f.capkey);
  readHotKey(t, bosskey, kDefaultBossKey, f.bosskey);
  f.bossstop = t.get(bossstop);
  f.automark = t.get(automark);
  if (auto v = parseSettingNumber(t.text(voicechoise)); v && *v >= 0 && *v < voiceCount) f.voiceIndex = *v;
  readNumber(t, voicerate, f.voiceRate);
  f.voiceread = t.get(voiceread);
  f.autonext = t.get(autonext);
  f.showcaption = t.get(showcaption);
  f.lockcap = t.get(lockcap);
  f.captionfont = t.get(captionfont);
  readNumber(t, captionsize, f.captionsize);
  f.captioncolor = reader::HtmlToColor(t.get(captioncolor));
  f.shadecolor = reader::HtmlToColor(t.get(shadecolor));
  f.backcolor = reader::HtmlToColor(t.get(backcolor));
  f.shadowcolor = reader::HtmlToColor(t.get(shadowcolor));
  f.captionbold = t.get(captionbold);
  f.showshade = t.get(showshade);
  f.captionback = t.get(captionback);
  f.showshadow = t.get(showshadow);
  f.vertical = t.get(vertical);
  readNumber(t, shadetype, f.shadetype);
  f.useproxy = t.get(useproxy);
  readNumber(t, proxytype, f.proxytype);
  f.proxyserver = t.get(proxyserver);
  f.proxyport = t.get(proxyport);
  f.proxyuser = t.get(proxyuser);
  f.proxypass = t.get(proxypass);
  readNumber(t, downthreads, f.downthreads);
  readNumber(t, downdelay, f.downdelay);
  return f;
}

std::string hotkeydown(std::string_view key, bool shift, bool ctrl, bool alt) {
  std::string text;
  if (shift) text += "Shift+";
  if (ctrl) text += "Ctrl+";
  if (alt) text += "Alt+";
  const bool letterOrDigit =
      key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'));
  // "F1" to "F12", written without a leading zero.
  const std::string_view digits = key.empty() ? key : key.substr(1);
  const bool function = key.size() >= 2 && key[0] == 'F' &&
                        (digits == "10" || digits == "11" || digits == "12" ||
                         (digits.size() == 1 && digits[0] >= '1' && digits[0] <= '9'));
  if (letterOrDigit || function) {
    text += key;
    text += '+';
  }
  if (!text.empty()) text.pop_back();
  return text;
}

void confirmOptions(const OptionsForm& f, SettingsTable& t, OptionsApplier& applier, bool trayAvailable) {
  using namespace settings;
  t.set(autostart, f.autostart);
  t.set(autoup, f.autoup);
  t.set(closehide, f.closehide);
  t.set(closenoqr, f.closenoqr);
  t.set(autodbook, f.autodbook);
  t.set(sscount, std::clamp(f.sscount, 1, 10));
  t.set(ssout, std::clamp(f.ssout, 1, 30));
  t.set(showkey, storedHotKey(f.showkey, kDefaultShowKey));
  t.set(capkey, storedHotKey(f.capkey, kDefaultCapKey));
  t.set(bosskey, storedHotKey(f.bosskey, kDefaultBossKey));
  t.set(bossstop, f.bossstop);
  t.set(automark, f.automark);
  t.set(voicechoise, std::max(f.voiceIndex, -1));
  t.set(voicerate, std::clamp(f.voiceRate, -10, 10));
  t.set(voiceread, f.voiceread);
  t.set(autonext, f.autonext);
  t.set(showcaption, f.showcaption);
  t.set(lockcap, f.lockcap);
  t.set(captionfont, f.captionfont);
  t.set(captionsize, std::clamp(f.captionsize, 0, 100));
  t.set(captioncolor, reader::ColorToHtml(f.captioncolor));
  t.set(shadecolor, reader::ColorToHtml(f.shadecolor));
  t.set(backcolor, reader::ColorToHtml(f.backcolor));
  t.set(shadowcolor, reader::ColorToHtml(f.shadowcolor));
  t.set(captionbold, f.captionbold);
  t.set(showshade, f.showshade);
  t.set(captionback, f.captionback);
  t.set(showshadow, f.showshadow);
  t.set(vertical, f.vertical);
  t.set(shadetype, std::clamp(f.shadetype, 0, 5));
  t.set(useproxy, f.useproxy);
  t.set(proxytype, std::clamp(f.proxytype, 0, 1));
  t.set(proxyserver, f.proxyserver);
  t.set(proxyport, f.proxyport);
  t.set(proxyuser, f.proxyuser);
  t.set(proxypass, f.proxypass);
  t.set(downthreads, std::clamp(f.downthreads, downthreads.min, downthreads.max));
  t.set(downdelay, std::clamp(f.downdelay, downdelay.min, downdelay.max));

  // Whatever the window changes while applying (a control's change event
  // that stores its value) must not reach the file before writeset.
  t.setwritable(false);
  applier.usesetx(planUseset(t, 0, 0, 0, 0));
  t.setwritable(true);
  applier.setcaption();
  applier.setCloseState(app::closeset(t.get(closehide), t.get(closenoqr), trayAvailable));
  t.writeset();
}

}  // namespace tml::options
