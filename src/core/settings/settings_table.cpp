#include "settings/settings_table.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <thread>

#include "settings/ini_file.h"
#include "settings/secret_store.h"

namespace tml::settings {

bool flagValue(std::string_view text) { return text == "1"; }

std::optional<int> parseSettingNumber(std::string_view text) {
  // from_chars takes a "-" sign but not "+"; after a "+" only digits may follow.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && (text.front() < '0' || text.front() > '9'))) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> SettingsTable::number(SettingValue<int> v) const {
  auto n = parseSettingNumber(get(indexOf(v.entry)));
  if (!n) return std::nullopt;
  return std::clamp(*n, v.min, v.max);
}

std::optional<bool> SettingsTable::choice(SettingValue<bool> v) const {
  const std::string value = text(v.entry);
  if (value == "1") return true;
  if (value == "0") return false;
  return std::nullopt;
}

int SettingsTable::get(SettingValue<int> v) const {
  if (auto n = number(v)) return *n;
  const int i = indexOf(v.entry);
  auto fallback =
      i >= 0 ? parseSettingNumber(m_defs[static_cast<std::size_t>(i)].defaultValue) : std::nullopt;
  return std::clamp(fallback.value_or(0), v.min, v.max);
}

void SettingsTable::set(SettingValue<int> v, int value) {
  set(indexOf(v.entry), std::to_string(std::clamp(value, v.min, v.max)));
}

const std::vector<SettingDef>& settingDefs() {
  static const std::vector<SettingDef> defs = {
      {"mainset", "autostart", "0"},
      {"mainset", "firstrun", "1"},
      {"mainset", "autodbook", "0"},
      {"mainset", "width", "800"},
      {"mainset", "height", "600"},
      {"mainset", "fullscreen", "1"},
      {"mainset", "versionid", "1.00"},
      {"mainset", "autoup", "1"},
      {"mainset", "sscount", "5"},
      {"mainset", "closehide", "1"},
      {"mainset", "closenoqr", "0"},
      {"mainset", "defaultskin", ""},
      {"mainset", "userlist", ""},
      {"proxyset", "useproxy", "0"},
      {"proxyset", "proxytype", "1"},
      {"proxyset", "proxyserver", ""},
      {"proxyset", "proxyport", ""},
      {"proxyset", "proxyuser", ""},
      {"proxyset", "proxypass", "", true},
      {"keyset", "showkey", "Alt+B"},
      {"keyset", "capkey", "Alt+C"},
      {"keyset", "bosskey", "Alt+X"},
      {"keyset", "bossstop", "1"},
      {"readset", "automark", "1"},
      {"voiceset", "voicechoise", "0"},
      {"voiceset", "voicerate", "0"},
      {"voiceset", "voicevolume", "100"},
      {"voiceset", "voiceread", "1"},
      {"voiceset", "autonext", "1"},
      {"captionset", "showcaption", "1"},
      {"captionset", "captionleft", "100"},
      {"captionset", "captiontop", "0"},
      {"captionset", "captionwidth", "600"},
      {"captionset", "captionback", "0"},
      {"captionset", "backcolor", "#000000"},
      {"captionset", "captionfont", "宋体"},
      {"captionset", "captionsize", "30"},
      {"captionset", "captionbold", "1"},
      {"captionset", "vertical", "0"},
      {"captionset", "captioncolor", "#FF0000"},
      {"captionset", "showshadow", "1"},
      {"captionset", "shadowcolor", "#000000"},
      {"captionset", "showshade", "1"},
      {"captionset", "shadecolor", "#FFFFFF"},
      {"captionset", "shadetype", "2"},
      {"captionset", "lockcap", "0"},
      {"mainset", "ssout", "10"},
      {"mainset", "setvid", "0"},
      {"mainset", "upvid", "0"},
      {"timeset", "tsuse", "0"},
      {"timeset", "tstm", "30"},
      {"timeset", "tsxx", "看书满半小时了，举目远眺，让眼睛休息一下吧！"},
      {"timeset", "gjtm", "30"},
      // 同时下载章节数: chapter pages of one site fetched at once (1 to 8).
      {"mainset", "downthreads", "3"},
      // Least milliseconds between two requests to one site.
      {"mainset", "downdelay", "0"},
      // Throttle phrases of a site's "please slow down" page ("|"-separated).
      {"mainset", "blockwords", "访问太频繁|请稍后再试|您的访问过于频繁|503 Service"},
  };
  return defs;
}

const std::vector<SettingDef>& updaterSettingDefs() {
  static const std::vector<SettingDef> defs = [] {
    const auto& all = settingDefs();
    auto def = [&all](Set n) { return all[static_cast<std::size_t>(n)]; };
    return std::vector<SettingDef>{def(Set::versionid),   def(Set::useproxy),  def(Set::proxytype),
                                   def(Set::proxyserver), def(Set::proxyport), def(Set::proxyuser),
                                   def(Set::proxypass)};
  }();
  return defs;
}

SettingsTable::SettingsTable(std::filesystem::path iniFile, std::filesystem::path keyFile)
    : SettingsTable(settingDefs(), std::move(iniFile), std::move(keyFile)) {}

SettingsTable::SettingsTable(const std::vector<SettingDef>& defs, std::filesystem::path iniFile,
                             std::filesystem::path keyFile)
    : m_defs(defs), m_iniFile(std::move(iniFile)), m_keyFile(std::move(keyFile)) {
  m_values.reserve(m_defs.size());
  for (const auto& d : m_defs) m_values.emplace_back(d.defaultValue);
  const auto& all = settingDefs();
  m_index.assign(all.size(), -1);
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t k = 0; k < m_defs.size(); ++k) {
      if (m_defs[k].section == all[i].section && m_defs[k].key == all[i].key) {
        m_index[i] = static_cast<int>(k);
        break;
      }
    }
  }
}

std::string SettingsTable::get(int n) const {
  std::lock_guard lock(m_mutex);
  if (n < 0 || n >= count()) return {};
  return m_values[static_cast<size_t>(n)];
}

void SettingsTable::set(int n, std::string value) {
  std::lock_guard lock(m_mutex);
  if (n < 0 || n >= count()) return;
  std::string& current = m_values[static_cast<size_t>(n)];
  // The options dialog stores every entry on confirm; an unchanged (empty)
  // password must not drop the stored one that this user's key cannot open.
  if (m_defs[static_cast<size_t>(n)].secret && value != current) m_unreadableSecret.reset();
  current = std::move(value);
}

bool SettingsTable::getset() {
  const auto giveUpAt = std::chrono::steady_clock::now() + m_retry.giveUpAfter;
  IniRead read = readIniFile(m_iniFile);
  while (read.status == IniReadStatus::failed) {
    if (std::chrono::steady_clock::now() >= giveUpAt) return false;
    std::this_thread::sleep_for(m_retry.interval);
    read = readIniFile(m_iniFile);
  }
  if (read.status == IniReadStatus::missing) return true;

  std::vector<std::optional<std::string>> found(m_defs.size());
  std::optional<std::string> unreadableSecret;
  for (size_t i = 0; i < m_defs.size(); ++i) {
    found[i] = read.file.value(m_defs[i].section, m_defs[i].key);
    if (!m_defs[i].secret || !found[i] || !isProtectedSecret(*found[i])) continue;
    // A protected value that does not open is never taken as the password.
    std::optional<std::string> plain;
    if (auto key = loadSecretKey(m_keyFile, false)) plain = unprotectSecret(*found[i], *key);
    if (!plain) unreadableSecret = *found[i];
    found[i] = plain.value_or(std::string());
  }

  std::lock_guard lock(m_mutex);
  for (size_t i = 0; i < m_defs.size(); ++i) {
    if (found[i]) m_values[i] = std::move(*found[i]);
  }
  m_unreadableSecret = std::move(unreadableSecret);
  return true;
}

void SettingsTable::writeset() {
  std::vector<int> all(m_defs.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  writeEntries(all);
}

void SettingsTable::writesetx(int n) {
  if (n < 0 || n >= count()) return;
  writeEntries({n});
}

std::optional<std::string> SettingsTable::storedForm(int n, const std::string& value) {
  if (!m_defs[static_cast<size_t>(n)].secret) return value;
  {
    std::lock_guard lock(m_mutex);
    if (m_unreadableSecret && value.empty()) return m_unreadableSecret;
  }
  if (value.empty()) return std::string();
  auto key = loadSecretKey(m_keyFile, true);
  // Without a key the entry is left as the file has it: never in clear.
  if (!key) return std::nullopt;
  return protectSecret(value, *key);
}

void SettingsTable::writeEntries(const std::vector<int>& entries) {
  if (!m_writable.exchange(false)) return;

  // A file we cannot read is not overwritten: its other entries would be lost.
  // A read-only file is the user's way to keep the settings as they are.
  IniRead read = readIniFile(m_iniFile);
  bool canWrite = read.status != IniReadStatus::failed &&
                  (read.status == IniReadStatus::missing || ::access(m_iniFile.c_str(), W_OK) == 0);
  if (canWrite) {
    std::vector<std::string> values;
    {
      std::lock_guard lock(m_mutex);
      for (int n : entries) values.push_back(m_values[static_cast<size_t>(n)]);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      const SettingDef& d = m_defs[static_cast<size_t>(entries[i])];
      if (auto stored = storedForm(entries[i], values[i])) read.file.setValue(d.section, d.key, *stored);
    }
    // A failed write leaves the old file and the in-memory values; the next
    // write tries again.
    (void)writeIniFile(m_iniFile, read.file);
  }

  m_writable.store(true);
}

std::filesystem::path SettingsTable::defaultKeyFile() {
  auto absoluteEnv = [](const char* name) -> std::filesystem::path {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return {};
    std::filesystem::path p(v);
    return p.is_absolute() ? p : std::filesystem::path();
  };
  std::filesystem::path config = absoluteEnv("XDG_CONFIG_HOME");
  if (config.empty()) {
    std::filesystem::path home = absoluteEnv("HOME");
    if (home.empty()) {
      if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) {
        home = pw->pw_dir;
      }
    }
    if (home.empty() || !home.is_absolute()) return {};
    config = home / ".config";
  }
  return config / "tomeloft" / "secret.key";
}

}  // namespace tml::settings
