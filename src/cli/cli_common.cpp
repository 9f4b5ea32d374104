#include "cli_common.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "fs/atomic_file.h"
#include "fs/program_folder.h"
#include "library/library_db.h"
#include "settings/settings_table.h"

namespace tml::cli {

void failWith(const std::string& message, int code) {
  std::cerr << "tomeloft-cli: " << message << std::endl;
  throw CLI::RuntimeError(code);
}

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

void addHomeOption(CLI::App& command, std::string& homeOption) {
  command.add_option("--home", homeOption, "程序文件夹（默认：程序所在的文件夹或数据文件夹）");
}

std::unique_ptr<library::LibraryDb> openLibrary(const fs::AppPaths& paths) {
  auto db = library::LibraryDb::open(paths.libraryFile());
  if (!db)
    failWith("连接数据库失败: " + paths.libraryFile().string() + "（先用 tomeloft-layout 布置程序文件夹）");
  return db;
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
