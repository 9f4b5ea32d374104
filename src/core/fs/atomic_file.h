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
// With flush off a new file's data is not forced to disk: the link is still
// atomic, so a killed process never leaves a torn file, but after a power cut
// the new file may be missing or empty. Callers that turn it off flush in
// batches themselves (syncFileSystem) before relying on the files. A file
// that replaces another is flushed before it takes the name either way, so
// the old content is never lost to a power cut.
// The new file keeps the mode of the file it replaces (0644 when there is
// none) unless mode gives the permission bits (0755 for a program).
std::error_code writeFileAtomic(const std::filesystem::path& path, std::string_view bytes, bool flush = true,
                                int mode = -1);

// Flushes everything written to the file system that holds path (syncfs).
std::error_code syncFileSystem(const std::filesystem::path& path);

// Reads a whole file. Returns false when it cannot be opened or read.
bool readFile(const std::filesystem::path& path, std::string& out);

// Deletes a folder with everything in it. Failures on single entries are
// ignored: an entry that cannot be removed stays, and so do its parents.
void DeleteDir(const std::filesystem::path& path);

}  // namespace tml::fs
