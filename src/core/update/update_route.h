#pragma once

#include <filesystem>
#include <string_view>

namespace tml::update {

inline constexpr std::string_view kPackageManagerNotice = "此版本通过系统的软件包管理器更新。";

enum class UpdateRoute {
  updater,         // a portable folder: the updater replaces the program files in it
  packageManager,  // installed into a prefix: the package manager owns the program files
};

// How the programs in executableDir are updated. Programs installed into a
// prefix keep no program files in their program folder, and the files they
// run from belong to the system's package manager, so the updater must not
// touch them; the window and the CLI show kPackageManagerNotice instead.
UpdateRoute updateRoute(const std::filesystem::path& executableDir);

}  // namespace tml::update
