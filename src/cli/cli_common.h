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

// failWith for a library query that failed, with the library's own reason.
[[noreturn]] void failReading(const library::LibraryDb& db);

// One line "tomeloft-cli: message" on stderr, the command going on.
void warn(const std::string& message);

// Text from the library or the web as one field of a line: no control
// character reaches the terminal, no tab or line break splits the columns.
std::string field(std::string_view utf8);

// The program folder: --home when given (it must be a folder), else the
// folder the main program would use (locateProgramFolder from the
// executable's folder).
fs::AppPaths programFolder(const std::string& homeOption);

// The options of the whole program. They are given once, before the command
// words or after them, and every command reads them the same way.
struct GlobalOptions {
  std::string home;  // --home
};

// The base every command group builds on (in the manner of a shared database
// command): the global options, the program folder they name, and the one way
// to fail (failWith). A group registers its commands with a CommandBase and
// its commands read home() when they run, after the whole line is parsed.
class CommandBase {
 public:
  explicit CommandBase(const GlobalOptions& globals) : m_globals(&globals) {}

  const std::string& home() const { return m_globals->home; }
  fs::AppPaths programFolder() const { return cli::programFolder(home()); }

 private:
  const GlobalOptions* m_globals;
};

// Adds the global options to the program.
void addGlobalOptions(CLI::App& app, GlobalOptions& globals);
// Lets the global options stand after the command words of every command;
// runs once every group is registered.
void acceptGlobalOptionsEverywhere(CLI::App& app);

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
