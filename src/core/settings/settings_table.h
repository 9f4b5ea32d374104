#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tml::settings {

// Entry numbers of the options table; the numbering, not the section, decides
// the order in which entries are read and written.
enum Set : int {
  autostart = 0, firstrun, autodbook, width, height, fullscreen, versionid, autoup, sscount, closehide,
  closenoqr, defaultskin, userlist,
  useproxy, proxytype, proxyserver, proxyport, proxyuser, proxypass,
  showkey, capkey, bosskey, bossstop,
  automark,
  voicechoise, voicerate, voicevolume, voiceread, autonext,
  showcaption, captionleft, captiontop, captionwidth, captionback, backcolor, captionfont, captionsize,
  captionbold, vertical, captioncolor, showshadow, shadowcolor, showshade, shadecolor, shadetype, lockcap,
  ssout, setvid, upvid,
  tsuse, tstm, tsxx, gjtm,
  kSettingCount
};

struct SettingDef {
  std::string_view section;
  std::string_view key;
  std::string_view defaultValue;  // UTF-8
};

// The definitions in table order (53 entries).
const std::vector<SettingDef>& settingDefs();

// The one options table of a program. Values are UTF-8 in memory and GBK in
// config/set.ini. Reading and replacing a value is guarded so worker threads
// (proxy entries, ssout) see either the old or the new text.
class SettingsTable {
 public:
  // newset: every entry takes its default. iniFile is config/set.ini;
  // keyFile holds the per-user key that protects proxypass.
  SettingsTable(std::filesystem::path iniFile, std::filesystem::path keyFile);

  std::string get(int n) const;
  void set(int n, std::string value);

  void getset();            // overlay the file's values (retries every 100 ms while reading fails)
  void writeset();          // all entries, in table order; skipped while not writable
  void writesetx(int n);    // one entry; skipped while not writable
  void setwritable(bool on);
  bool writable() const;

  static std::filesystem::path defaultKeyFile();  // ~/.config/tomeloft/key, owner-only
};

}  // namespace tml::settings
