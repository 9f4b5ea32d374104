#include "options/options_form.h"

#include <algorithm>

namespace tml::options {

namespace {

using settings::parseSettingNumber;
using settings::SettingsTable;

void readNumber(const SettingsTable& t, int entry, int& control) {
  if (auto v = parseSettingNumber(t.get(entry))) control = *v;
}

void readHotKey(const SettingsTable& t, int entry, std::string_view def, HotKeyChoice& control) {
  const std::string value = t.get(entry);
  control.custom = value != def;
  if (control.custom) control.field = value;
}

std::string storedHotKey(const HotKeyChoice& c, std::string_view def) {
  return (c.custom && !c.field.empty()) ? c.field : std::string(def);
}

const char* flag(bool on) { return on ? "1" : "0"; }

}  // namespace

OptionsForm showset(const SettingsTable& t, const OptionsForm& current, int voiceCount) {
  using namespace settings;
  OptionsForm f = current;
  f.autostart = t.get(autostart) == "1";
  f.autoup = t.get(autoup) == "1";
  f.closehide = t.get(closehide) == "1";
  f.closenoqr = t.get(closenoqr) == "1";
  f.autodbook = t.get(autodbook) == "1";
  readNumber(t, sscount, f.sscount);
  readNumber(t, ssout, f.ssout);
  readHotKey(t, showkey, kDefaultShowKey, f.showkey);
  readHotKey(t, capkey, kDefaultCapKey, f.capkey);
  readHotKey(t, bosskey, kDefaultBossKey, f.bosskey);
  f.bossstop = t.get(bossstop) == "1";
  f.automark = t.get(automark) == "1";
  if (auto v = parseSettingNumber(t.get(voicechoise)); v && *v >= 0 && *v < voiceCount) f.voiceIndex = *v;
  readNumber(t, voicerate, f.voiceRate);
  f.voiceread = t.get(voiceread) == "1";
  f.autonext = t.get(autonext) == "1";
  f.showcaption = t.get(showcaption) == "1";
  f.lockcap = t.get(lockcap) == "1";
  f.captionfont = t.get(captionfont);
  readNumber(t, captionsize, f.captionsize);
  f.captioncolor = reader::HtmlToColor(t.get(captioncolor));
  f.shadecolor = reader::HtmlToColor(t.get(shadecolor));
  f.backcolor = reader::HtmlToColor(t.get(backcolor));
  f.shadowcolor = reader::HtmlToColor(t.get(shadowcolor));
  f.captionbold = t.get(captionbold) == "1";
  f.showshade = t.get(showshade) == "1";
  f.captionback = t.get(captionback) == "1";
  f.showshadow = t.get(showshadow) == "1";
  f.vertical = t.get(vertical) == "1";
  readNumber(t, shadetype, f.shadetype);
  f.useproxy = t.get(useproxy) == "1";
  readNumber(t, proxytype, f.proxytype);
  f.proxyserver = t.get(proxyserver);
  f.proxyport = t.get(proxyport);
  f.proxyuser = t.get(proxyuser);
  f.proxypass = t.get(proxypass);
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
  t.set(autostart, flag(f.autostart));
  t.set(autoup, flag(f.autoup));
  t.set(closehide, flag(f.closehide));
  t.set(closenoqr, flag(f.closenoqr));
  t.set(autodbook, flag(f.autodbook));
  t.set(sscount, std::to_string(std::clamp(f.sscount, 1, 10)));
  t.set(ssout, std::to_string(std::clamp(f.ssout, 1, 30)));
  t.set(showkey, storedHotKey(f.showkey, kDefaultShowKey));
  t.set(capkey, storedHotKey(f.capkey, kDefaultCapKey));
  t.set(bosskey, storedHotKey(f.bosskey, kDefaultBossKey));
  t.set(bossstop, flag(f.bossstop));
  t.set(automark, flag(f.automark));
  t.set(voicechoise, std::to_string(std::max(f.voiceIndex, -1)));
  t.set(voicerate, std::to_string(std::clamp(f.voiceRate, -10, 10)));
  t.set(voiceread, flag(f.voiceread));
  t.set(autonext, flag(f.autonext));
  t.set(showcaption, flag(f.showcaption));
  t.set(lockcap, flag(f.lockcap));
  t.set(captionfont, f.captionfont);
  t.set(captionsize, std::to_string(std::clamp(f.captionsize, 0, 100)));
  t.set(captioncolor, reader::ColorToHtml(f.captioncolor));
  t.set(shadecolor, reader::ColorToHtml(f.shadecolor));
  t.set(backcolor, reader::ColorToHtml(f.backcolor));
  t.set(shadowcolor, reader::ColorToHtml(f.shadowcolor));
  t.set(captionbold, flag(f.captionbold));
  t.set(showshade, flag(f.showshade));
  t.set(captionback, flag(f.captionback));
  t.set(showshadow, flag(f.showshadow));
  t.set(vertical, flag(f.vertical));
  t.set(shadetype, std::to_string(std::clamp(f.shadetype, 0, 5)));
  t.set(useproxy, flag(f.useproxy));
  t.set(proxytype, std::to_string(std::clamp(f.proxytype, 0, 1)));
  t.set(proxyserver, f.proxyserver);
  t.set(proxyport, f.proxyport);
  t.set(proxyuser, f.proxyuser);
  t.set(proxypass, f.proxypass);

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
