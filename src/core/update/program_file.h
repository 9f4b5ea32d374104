#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/signature.h"

namespace tml::update {

// Where a record's file goes: the program folder joined with its name. A
// name that is empty, absolute (also "\x", "C:x"), names a folder, holds NUL
// or a "." or ".." component, or leads through a symbolic link out of the
// program folder, has no place: nothing. "\" separates like "/".
std::optional<std::filesystem::path> installPath(const std::filesystem::path& root, std::string_view name);

// A program file must carry the publisher's signature: a file the record
// runs, a name that ends in .exe, .dll or .so (also .so.N), a file that
// replaces an executable one, and any bytes that start like an ELF program
// or a script ("#!"), since on this system a program needs no extension.
bool isProgramFile(std::string_view name, bool runAfterWrite, std::string_view bytes,
                   const std::filesystem::path& target);

// The publisher's key of the installation: publisherkey of
// config/install.ini. Nothing when it is missing or not a key; then no
// program file is accepted.
std::optional<PublicKey> publisherKey(const std::filesystem::path& installIni);

}  // namespace tml::update
