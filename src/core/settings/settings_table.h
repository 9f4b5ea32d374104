#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::settings {

// Entry numbers of the options table; the numbering, not the section, decides
// the order in which entries are read and written. Code reads and writes an
// entry through its typed value below (settings::autostart and so on).
enum class Set : int {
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
  blockwords,
  kCount
};
inline constexpr int kSettingCount = static_cast<int>(Set::kCount);

// Entry numbers of the updater's smaller table over the same file.
struct UpdaterSet {
  enum : int { versionid = 0, useproxy, proxytype, proxyserver, proxyport, proxyuser, proxypass, kCount };
};

// How an on/off entry's text reads: "1" is on, anything else (also "", " 1",
// "yes") is off, as the file has always been read.
bool flagValue(std::string_view text);
inline constexpr std::string_view flagText(bool on) { return on ? "1" : "0"; }

// An option that holds a number: optional sign and decimal digits, nothing
// else, within the range of int. Anything else is not a number.
std::optional<int> parseSettingNumber(std::string_view text);

// A typed view of one entry of the options table, in the manner of a
// settings value object: the table keeps every entry as text, written to
// set.ini unchanged, and these read and write it as what it means. Each
// entry's default is its text in settingDefs, read the same way.
template <typename T>
struct SettingValue {
  Set entry;
};

// A whole number; one outside [min, max] is brought into the range.
template <>
struct SettingValue<int> {
  Set entry;
  int min = INT_MIN;
  int max = INT_MAX;
};

// The typed entries, one per entry number.
inline constexpr SettingValue<bool> autostart{Set::autostart};
inline constexpr SettingValue<bool> firstrun{Set::firstrun};
inline constexpr SettingValue<bool> autodbook{Set::autodbook};
inline constexpr SettingValue<int> width{Set::width};
inline constexpr SettingValue<int> height{Set::height};
inline constexpr SettingValue<bool> fullscreen{Set::fullscreen};
inline constexpr SettingValue<std::string> versionid{Set::versionid};
inline constexpr SettingValue<bool> autoup{Set::autoup};
inline constexpr SettingValue<int> sscount{Set::sscount};
inline constexpr SettingValue<bool> closehide{Set::closehide};
inline constexpr SettingValue<bool> closenoqr{Set::closenoqr};
inline constexpr SettingValue<std::string> defaultskin{Set::defaultskin};
inline constexpr SettingValue<std::string> userlist{Set::userlist};
inline constexpr SettingValue<bool> useproxy{Set::useproxy};
inline constexpr SettingValue<int> proxytype{Set::proxytype, 0, 1};  // 1 HTTP, 0 SOCKS5
inline constexpr SettingValue<std::string> proxyserver{Set::proxyserver};
inline constexpr SettingValue<std::string> proxyport{Set::proxyport};  // checked by the client set-up
inline constexpr SettingValue<std::string> proxyuser{Set::proxyuser};
inline constexpr SettingValue<std::string> proxypass{Set::proxypass};
inline constexpr SettingValue<std::string> showkey{Set::showkey};
inline constexpr SettingValue<std::string> capkey{Set::capkey};
inline constexpr SettingValue<std::string> bosskey{Set::bosskey};
inline constexpr SettingValue<bool> bossstop{Set::bossstop};
inline constexpr SettingValue<bool> automark{Set::automark};
inline constexpr SettingValue<int> voicechoise{Set::voicechoise};
inline constexpr SettingValue<int> voicerate{Set::voicerate, -10, 10};
inline constexpr SettingValue<int> voicevolume{Set::voicevolume, 0, 100};
inline constexpr SettingValue<bool> voiceread{Set::voiceread};
inline constexpr SettingValue<bool> autonext{Set::autonext};
inline constexpr SettingValue<bool> showcaption{Set::showcaption};
inline constexpr SettingValue<int> captionleft{Set::captionleft};
inline constexpr SettingValue<int> captiontop{Set::captiontop};
inline constexpr SettingValue<int> captionwidth{Set::captionwidth};
inline constexpr SettingValue<bool> captionback{Set::captionback};
inline constexpr SettingValue<std::string> backcolor{Set::backcolor};
inline constexpr SettingValue<std::string> captionfont{Set::captionfont};
inline constexpr SettingValue<int> captionsize{Set::captionsize};
inline constexpr SettingValue<bool> captionbold{Set::captionbold};
inline constexpr SettingValue<bool> vertical{Set::vertical};
inline constexpr SettingValue<std::string> captioncolor{Set::captioncolor};
inline constexpr SettingValue<bool> showshadow{Set::showshadow};
inline constexpr SettingValue<std::string> shadowcolor{Set::shadowcolor};
inline constexpr SettingValue<bool> showshade{Set::showshade};
inline constexpr SettingValue<std::string> shadecolor{Set::shadecolor};
inline constexpr SettingValue<int> shadetype{Set::shadetype};
inline constexpr SettingValue<bool> lockcap{Set::lockcap};
inline constexpr SettingValue<int> ssout{Set::ssout};
inline constexpr SettingValue<std::string> setvid{Set::setvid};
inline constexpr SettingValue<std::string> upvid{Set::upvid};
inline constexpr SettingValue<bool> tsuse{Set::tsuse};
inline constexpr SettingValue<std::string> tstm{Set::tstm};  // minutes, read by the timers
inline constexpr SettingValue<std::string> tsxx{Set::tsxx};
inline constexpr SettingValue<std::string> gjtm{Set::gjtm};  // minutes, read by the timers
// Chapter pages of one book fetched at once, and the least time between two
// requests to one host (ms).
inline constexpr SettingValue<int> downthreads{Set::downthreads, 1, 8};
inline constexpr SettingValue<int> downdelay{Set::downdelay, 0, 60000};
// Phrases, "|"-separated, by which a short downloaded chapter shows itself
// as a site's "please slow down" page instead of the chapter.
inline constexpr SettingValue<std::string> blockwords{Set::blockwords};

struct SettingDef {
  std::string_view section;
  std::string_view key;
  std::string_view defaultValue;  // UTF-8
  // Stored only in protected form (the proxy password).
  bool secret = false;
};

// The definitions in table order (56 entries).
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
  // The table's own number of entry n of the program's options (the same
  // number in the program's table; the updater's table numbers its seven
  // entries its own way), or -1 when the table does not hold it. Typed
  // access and text(Set) go through it, so code written for the program's
  // options (the client set-up) reads the updater's table right.
  int indexOf(Set n) const {
    const auto i = static_cast<std::size_t>(n);
    return i < m_index.size() ? m_index[i] : -1;
  }
  const SettingDef& def(int n) const { return m_defs.at(static_cast<size_t>(n)); }

  // Entry n's current value; empty text for a number outside the table.
  std::string get(int n) const;
  // Replaces entry n in memory only; a number outside the table is ignored.
  void set(int n, std::string value);

  // Typed access (see SettingValue); writing changes memory only, as set does.
  bool get(SettingValue<bool> v) const { return flagValue(get(indexOf(v.entry))); }
  void set(SettingValue<bool> v, bool on) { set(indexOf(v.entry), std::string(flagText(on))); }
  void set(SettingValue<bool>, const char*) = delete;  // a text would read as true
  // The number brought into range, or the entry's default when the text is
  // not a number.
  int get(SettingValue<int> v) const;
  // The number brought into range; nothing when the text is not a number,
  // for a caller that then keeps what it has.
  std::optional<int> number(SettingValue<int> v) const;
  void set(SettingValue<int> v, int value);
  std::string get(SettingValue<std::string> v) const { return get(indexOf(v.entry)); }
  // "1" on, "0" off, nothing for any other text: for a step that leaves
  // things as they are when the entry holds neither.
  std::optional<bool> choice(SettingValue<bool> v) const;
  // The stored text of any entry, for a caller that reads it itself, and
  // text stored as it is (tests, the generic option-table code).
  std::string text(Set n) const { return get(indexOf(n)); }
  void setText(Set n, std::string value) { set(indexOf(n), std::move(value)); }
  template <typename T>
  std::string text(SettingValue<T> v) const {
    return text(v.entry);
  }
  template <typename T>
  void setText(SettingValue<T> v, std::string value) {
    setText(v.entry, std::move(value));
  }
  void set(SettingValue<std::string> v, std::string value) { set(indexOf(v.entry), std::move(value)); }

  // Overlays the file's values. A missing file or folder keeps every current
  // value and counts as success. A file that exists but cannot be read is
  // retried every ReadRetry::interval; after giveUpAfter the current values
  // are kept and false is returned, so a broken file never freezes start-up.
  bool getset();
  void writeset();        // all entries, in table order; skipped while not writable
  void writesetx(int n);  // one entry; skipped while not writable
  template <typename T>
  void writesetx(SettingValue<T> v) {
    writesetx(indexOf(v.entry));
  }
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
  std::vector<int> m_index;  // see indexOf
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
