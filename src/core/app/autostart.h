#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tml::app {

// Starting with the desktop session is a freedesktop autostart entry,
// <autostartDir>/tomeloft.desktop, whose Exec line names the program.

// The text of the entry for the program at exePath.
std::string desktopEntryText(const std::filesystem::path& exePath);

// The program path an entry names, or empty when the file is missing or has
// no Exec line.
std::filesystem::path autostartTarget(const std::filesystem::path& entryFile);

// autostart (on): true writes the entry when it does not name exePath yet,
// false removes it, nothing does nothing. Failures are ignored.
void autostart(std::optional<bool> on, const std::filesystem::path& exePath,
               const std::filesystem::path& autostartDir);

// $XDG_CONFIG_HOME/autostart or ~/.config/autostart; empty when neither is known.
std::filesystem::path defaultAutostartDir();

inline constexpr std::string_view kAutostartFileName = "tomeloft.desktop";

}  // namespace tml::app
