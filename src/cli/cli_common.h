#pragma once

#include <string>

#include <memory>

#include "fs/app_paths.h"

namespace tml::library {
class LibraryDb;
}

namespace tml::settings {
class SettingsTable;
}

namespace CLI {
class App;
}

namespace tml::cli {

// One clear line "tomeloft-cli: message" on stderr, then out of the command
// with a non-zero code: 2 for bad input, 1 for everything else.
[[noreturn]] void failWith(const std::string& message, int code = 1);

// The program folder: --home when given (it must be a folder), else the
// folder the main program would use (AppPaths::locate from the executable's
// folder).
fs::AppPaths programFolder(const std::string& homeOption);

// The optional --home of a command that finds its folder with programFolder.
void addHomeOption(CLI::App& command, std::string& homeOption);

// The program folder's library, or a one-line failure.
std::unique_ptr<library::LibraryDb> openLibrary(const fs::AppPaths& paths);

// The program folder's options, read once and never written back. Every
// command that fetches pages uses them, so it goes through the proxy set there
// as the main program's downloads do.
std::unique_ptr<settings::SettingsTable> programSettings(const fs::AppPaths& paths);

// A whole file, or a one-line failure naming it.
std::string readFileOrFail(const std::string& path, const char* what);

}  // namespace tml::cli
