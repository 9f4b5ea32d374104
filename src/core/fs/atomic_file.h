#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tml::fs {

// Writes bytes to a temporary file in the target's folder, flushes it to disk
// and renames it over the target, so a reader sees the old or the new file,
// never a torn one. The folder must exist. Returns an error code on failure
// (the old file is then untouched and the temporary file removed).
std::error_code writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Reads a whole file. Returns false when it cannot be opened or read.
bool readFile(const std::filesystem::path& path, std::string& out);

// Deletes a folder with everything in it. Failures on single entries are
// ignored: an entry that cannot be removed stays, and so do its parents.
void DeleteDir(const std::filesystem::path& path);

}  // namespace tml::fs
