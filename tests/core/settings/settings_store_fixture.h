#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "settings/ini_file.h"
#include "settings/settings_table.h"
#include "support/temp_dir.h"

namespace tml::test {

// A program folder with its settings file and a key file of its own, so tests
// never touch the real per-user key.
struct SettingsStore {
  TempProgramFolder folder;
  std::filesystem::path ini = folder / "config/set.ini";
  std::filesystem::path key = folder / "home/.config/tomeloft/secret.key";

  // A table as start-up leaves it: file read, writes on (or off).
  std::unique_ptr<settings::SettingsTable> open(bool writable = true) {
    auto t = std::make_unique<settings::SettingsTable>(ini, key);
    t->getset();
    t->setwritable(writable);
    return t;
  }
  std::string file() const { return folder.read("config/set.ini"); }
  // The proxypass value as it stands in the file.
  std::string stored() const {
    return settings::IniFile::parse(file()).value("proxyset", "proxypass").value_or("<none>");
  }
};

}  // namespace tml::test
