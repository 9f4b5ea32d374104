#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::settings {

// Entry numbers of the options table; the numbering, not the section, decides
// the order in which entries are read and written.
enum Set : int {
  autostart = 0,
  firstrun,
  autodbook,
  width,
  height,
  fullscreen,
  versionid,
  autoup,
  sscount,
  closehide,
  closenoqr,
  defaultskin,
  userlist,
  useproxy,
  proxytype,
  proxyserver,
  proxyport,
  proxyuser,
  proxypass,
  showkey,
  capkey,
  bosskey,
  bossstop,
  automark,
  voicechoise,
  voicerate,
  voicevolume,
  voiceread,
  autonext,
  showcaption,
  captionleft,
  captiontop,
  captionwidth,
  captionback,
  backcolor,
  captionfont,
  captionsize,
  captionbold,
  vertical,
  captioncolor,
  showshadow,
  shadowcolor,
  showshade,
  shadecolor,
  shadetype,
  lockcap,
  ssout,
  setvid,
  upvid,
  tsuse,
  tstm,
  tsxx,
  gjtm,
  downthreads,
  downdelay,
  kSettingCount
};

// Entry numbers of the updater's smaller table over the same file.
struct UpdaterSet {
  enum : int { versionid = 0, useproxy, proxytype, proxyserver, proxyport, proxyuser, proxypass, kCount };
};

struct SettingDef {
  std::string_view section;
  std::string_view key;
  std::string_view defaultValue;  // UTF-8
  // Stored only in protected form (the proxy password).
  bool secret = false;
};

// The definitions in table order (55 entries).
const std::vector<SettingDef>& settingDefs();
// The updater's table: versionid, then the six proxy entries.
const std::vector<SettingDef>& updaterSettingDefs();

// The options table of a program. Values are UTF-8 in memory and GBK in
// config/set.ini. Reading and replacing a value is guarded so worker threads
// (proxy entries, ssout) see either the old or the new text.
class SettingsTable {
 public:
  // How long getset keeps retrying a file that exists but cannot be read.
  struct ReadRetry {
    std::chrono::milliseconds interval{100};
    std::chrono::milliseconds giveUpAfter{5000};
  };

  // newset: every entry takes its default. iniFile is config/set.ini;
  // keyFile holds the per-user key that protects the proxy password (an
  // empty path: the password is never written).
  SettingsTable(std::filesystem::path iniFile, std::filesystem::path keyFile);
  // The same over another definition list (the updater's seven entries); the
  // texts its views point at must outlive the table, as the built-in lists do.
  SettingsTable(const std::vector<SettingDef>& defs, std::filesystem::path iniFile,
                std::filesystem::path keyFile);

  SettingsTable(const SettingsTable&) = delete;
  SettingsTable& operator=(const SettingsTable&) = delete;

  int count() const { return static_cast<int>(m_defs.size()); }
  const SettingDef& def(int n) const { return m_defs.at(static_cast<size_t>(n)); }

  // Entry n's current value; empty text for a number outside the table.
  std::string get(int n) const;
  // Replaces entry n in memory only; a number outside the table is ignored.
  void set(int n, std::string value);

  // Overlays the file's values. A missing file or folder keeps every current
  // value and counts as success. A file that exists but cannot be read is
  // retried every ReadRetry::interval; after giveUpAfter the current values
  // are kept and false is returned, so a broken file never freezes start-up.
  bool getset();
  void writeset();        // all entries, in table order; skipped while not writable
  void writesetx(int n);  // one entry; skipped while not writable
  void setwritable(bool on) { m_writable.store(on); }
  bool writable() const { return m_writable.load(); }

  void setReadRetry(ReadRetry retry) { m_retry = retry; }

  // $XDG_CONFIG_HOME/tomeloft/secret.key, or ~/.config/tomeloft/secret.key;
  // created owner-only (file 0600, folder 0700) when first needed.
  static std::filesystem::path defaultKeyFile();

 private:
  void writeEntries(const std::vector<int>& entries);
  std::optional<std::string> storedForm(int n, const std::string& value);

  std::vector<SettingDef> m_defs;
  std::filesystem::path m_iniFile;
  std::filesystem::path m_keyFile;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_values;
  // A protected password from the file that this user's key cannot open: it
  // is not used as a password (the entry reads empty), but written back as
  // it was until the entry is given another value, so a missing key file
  // does not wipe it.
  std::optional<std::string> m_unreadableSecret;
  std::atomic<bool> m_writable{false};
  ReadRetry m_retry;
};

}  // namespace tml::settings
