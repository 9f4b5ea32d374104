#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::test {

// False for a program CMake's find_program did not find (empty, or a name
// ending in NOTFOUND).
bool programFound(std::string_view program);

// The bytes as lowercase hexadecimal digits, two to a byte: how the oracle
// scripts take bytes on a line.
std::string hexBytes(std::string_view bytes);

// Runs an independent implementation a test compares with: `program script
// IN OUT`, where the script reads the lines of IN and writes one answer line
// for each to OUT. Returns the answers; nothing, with a test failure saying
// why, when the program is missing or fails.
std::optional<std::vector<std::string>> runOracle(std::string_view program,
                                                  const std::filesystem::path& script,
                                                  const std::vector<std::string>& lines);

}  // namespace tml::test
