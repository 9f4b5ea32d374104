#pragma once

#include <string>
#include <string_view>

#include <memory>

#include "fs/app_paths.h"
#include "library/library_db.h"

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

// One line "tomeloft-cli: message" on stderr, the command going on.
void warn(const std::string& message);

// Text from the library or the web as one field of a line: no control
// character reaches the terminal, no tab or line break splits the columns.
std::string field(std::string_view utf8);

// The program folder: --home when given (it must be a folder), else the
// folder the main program would use (AppPaths::locate from the executable's
// folder).
fs::AppPaths programFolder(const std::string& homeOption);

// The optional --home of a command that finds its folder with programFolder.
void addHomeOption(CLI::App& command, std::string& homeOption);

// The program folder's library, or a one-line failure that says why. Commands
// that only read open it ReadOnly, so they work in a folder the user may not
// write to.
std::unique_ptr<library::LibraryDb> openLibrary(
    const fs::AppPaths& paths, library::LibraryDb::Access access = library::LibraryDb::Access::ReadWrite);

// The program folder's options, read once and never written back. Every
// command that fetches pages uses them, so it goes through the proxy set there
// as the main program's downloads do.
std::unique_ptr<settings::SettingsTable> programSettings(const fs::AppPaths& paths);

// A whole file, or a one-line failure naming it.
std::string readFileOrFail(const std::string& path, const char* what);

}  // namespace tml::cli
