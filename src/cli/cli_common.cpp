#include "cli_common.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "fs/atomic_file.h"
#include "fs/program_folder.h"
#include "library/library_db.h"
#include "library/notices.h"
#include "settings/settings_table.h"
#include "text/printable.h"

namespace tml::cli {

void failWith(const std::string& message, int code) {
  warn(message);
  throw CLI::RuntimeError(code);
}

void failReading(const library::LibraryDb& db) { failWith(library::readFailedNotice(db.lastError())); }

void warn(const std::string& message) { std::cerr << "tomeloft-cli: " << field(message) << std::endl; }

std::string field(std::string_view utf8) { return text::printableField(utf8); }

fs::AppPaths programFolder(const std::string& homeOption) {
  if (!homeOption.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(homeOption, ec)) failWith("程序文件夹不存在: " + homeOption, 2);
    return fs::AppPaths(homeOption);
  }
  std::string error;
  auto paths = fs::locateProgramFolder(fs::runningExecutableDir(), &error);
  if (!paths) failWith(error + "（也可以用 --home 指定程序文件夹）");
  return *paths;
}

void addGlobalOptions(CLI::App& app, GlobalOptions& globals) {
  // An empty value (an unset variable in a script) must not mean the default
  // folder, which would be the user's own library.
  app.add_option("--home", globals.home, "程序文件夹（默认：程序所在的文件夹或数据文件夹）")
      ->check([](const std::string& value) {
        return value.empty() ? std::string("程序文件夹不能为空") : std::string();
      });
}

void acceptGlobalOptionsEverywhere(CLI::App& app) {
  // An option a command does not know falls through to its parent, and so up
  // to the program, which knows the global ones.
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
    sub->fallthrough();
    acceptGlobalOptionsEverywhere(*sub);
  }
}

std::unique_ptr<library::LibraryDb> openLibrary(const fs::AppPaths& paths,
                                                library::LibraryDb::Access access) {
  const auto file = paths.libraryFile();
  std::string error;
  auto db = library::LibraryDb::open(file, &error, access);
  if (db) return db;
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) failWith("书库文件不存在: " + file.string());
  if (status.type() == std::filesystem::file_type::directory)
    failWith("书库文件是一个文件夹，不是书库: " + file.string());
  if (access == library::LibraryDb::Access::ReadWrite && ::access(file.c_str(), R_OK) == 0 &&
      (::access(file.c_str(), W_OK) != 0 || ::access(file.parent_path().c_str(), W_OK) != 0))
    failWith("书库所在的文件夹或书库文件只读，无法写入: " + file.string() + "（" + error + "）");
  failWith("无法打开书库: " + error);
}

std::unique_ptr<settings::SettingsTable> programSettings(const fs::AppPaths& paths) {
  auto settings = std::make_unique<settings::SettingsTable>(paths.settingsFile(),
                                                            settings::SettingsTable::defaultKeyFile());
  settings->setwritable(false);
  (void)settings->getset();
  return settings;
}

std::string readFileOrFail(const std::string& path, const char* what) {
  std::string bytes;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec) || !fs::readFile(path, bytes)) {
    failWith(std::string("无法读取") + what + ": " + path, 2);
  }
  return bytes;
}

}  // namespace tml::cli
