#pragma once

#include <string>
#include <string_view>

#include "app/close_policy.h"
#include "reader/colour.h"
#include "settings/settings_table.h"
#include "settings/use_set_plan.h"

namespace tml::options {

// A hot-key group of the dialog: the default or "自定义" with its key field.
struct HotKeyChoice {
  bool custom = false;
  std::string field;
};

// What the options dialog ("选项配置") shows and edits, one member per control.
struct OptionsForm {
  // "基础"
  bool autostart = false, autoup = false, closehide = false, closenoqr = false, autodbook = false;
  int sscount = 5;  // 1–10
  int ssout = 10;   // 1–30
  // "热键"
  HotKeyChoice showkey, capkey, bosskey;
  bool bossstop = false;
  // "阅读"
  bool automark = false;
  // "朗读"
  int voiceIndex = -1;  // -1: none chosen
  int voiceRate = 0;    // -10..10
  bool voiceread = false, autonext = false;
  // "字幕"
  bool showcaption = false, lockcap = false;
  std::string captionfont;
  int captionsize = 30;  // 0–100
  reader::Colour captioncolor = 0, shadecolor = 0, backcolor = 0, shadowcolor = 0;
  bool captionbold = false, showshade = false, captionback = false, showshadow = false, vertical = false;
  int shadetype = 0;  // 0–5
  // "代理"
  bool useproxy = false;
  int proxytype = 1;  // 0 "SOCKS5代理", 1 "HTTP代理"
  std::string proxyserver, proxyport, proxyuser, proxypass;
  // "下载"
  int downthreads = 3;  // 1–8
  int downdelay = 0;    // 0–60000 ms
};

// The three hot keys' defaults, as stored and as the dialog compares them.
inline constexpr std::string_view kDefaultShowKey = "Alt+B";
inline constexpr std::string_view kDefaultCapKey = "Alt+C";
inline constexpr std::string_view kDefaultBossKey = "Alt+X";

// showset: the controls from the stored values. A stored value a control
// cannot take (not a number, a voice outside the list of voiceCount voices)
// leaves that control as it is in current; so does a hot key's field when
// the default is chosen. "重置" is the same call.
OptionsForm showset(const settings::SettingsTable& table, const OptionsForm& current, int voiceCount);

// What a key press writes into a hot-key field: "Shift+", "Ctrl+", "Alt+"
// for the held modifiers, then the key (a letter, a digit, or "F1"–"F12"),
// with the last "+" removed. keyName is the key's own name ("B", "7", "F11",
// anything else for other keys).
std::string hotkeydown(std::string_view keyName, bool shift, bool ctrl, bool alt);

// What "确认" does besides storing: the window's part of usesetx (autostart,
// the hot keys, the lock button), the caption, the close dialog's state.
class OptionsApplier {
 public:
  virtual ~OptionsApplier() = default;
  virtual void usesetx(const settings::UseSetPlan& plan) = 0;
  virtual void setcaption() = 0;
  virtual void setCloseState(const app::CloseState& state) = 0;
};

// "确认": stores every control's value, applies through the applier (with
// the settings file write-protected while usesetx runs), sets the close
// dialog's choice and writes all entries. Numbers outside a control's range
// are brought into it.
void confirmOptions(const OptionsForm& form, settings::SettingsTable& table, OptionsApplier& applier,
                    bool trayAvailable);

}  // namespace tml::options
