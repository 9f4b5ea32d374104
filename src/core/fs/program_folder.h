#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "fs/app_paths.h"

namespace tml::fs {

// Where the program folder is: the executable's folder when it holds config/
// (the portable layout), else $XDG_DATA_HOME/tomeloft (or
// ~/.local/share/tomeloft). A data folder without config/ is laid out from the
// skeleton in a temporary sibling that is renamed into place, so a folder with
// config/ is always complete. Returns nothing when no usable folder can be
// found or made, with a sentence for the user in *error. AppPaths::locate is
// this function without the sentence.
std::optional<AppPaths> locateProgramFolder(const std::filesystem::path& executableDir,
                                            const std::filesystem::path& skeletonDir, std::string* error);
// The same with the skeleton installed beside the programs.
std::optional<AppPaths> locateProgramFolder(const std::filesystem::path& executableDir, std::string* error);

// True when the programs in executableDir keep their program folder beside
// them; false for programs installed into a prefix.
bool isPortableProgramDir(const std::filesystem::path& executableDir);

// The installed skeleton for programs in <prefix>/bin or <prefix>/lib/tomeloft:
// <prefix>/share/tomeloft/skeleton (the first of the two that exists).
std::filesystem::path installedSkeletonDir(const std::filesystem::path& executableDir);

// The folder of the running executable (empty when it cannot be read).
std::filesystem::path runningExecutableDir();

}  // namespace tml::fs
