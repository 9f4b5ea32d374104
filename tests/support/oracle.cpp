/*
 * Runs an independent implementation for comparison. runOracle writes the input lines to a
 * temporary file, runs the program with the script through the shell, and reads back one answer
 * per line. It reports each failure through gtest rather than by throwing.
 */
#include "support/oracle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"

namespace tml::test {

// CMake leaves a value such as FOO-NOTFOUND when find_program fails.
bool programFound(std::string_view program) { return !program.empty() && !program.ends_with("NOTFOUND"); }

std::string hexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes.size());
  for (unsigned char c : bytes) {
    // The high nibble comes first, so byte 0xa5 becomes "a5" and 0x01 becomes "01".
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::optional<std::vector<std::string>> runOracle(std::string_view program,
                                                  const std::filesystem::path& script,
                                                  const std::vector<std::string>& lines) {
  if (!programFound(program)) {
    ADD_FAILURE() << "the oracle's program is not installed (scripts/install-deps installs it): " << script;
    return std::nullopt;
  }
  // The folder and both files are deleted when runOracle returns, so the answers must be read in
  // full before then.
  TempDir dir;
  {
    std::ofstream in(dir / "in.txt", std::ios::binary);
    // Every line gets a terminating newline, the last one included.
    for (const std::string& line : lines) in << line << '\n';
  }
  const std::string command = "'" + std::string(program) + "' '" + script.string() + "' '" +
                              (dir / "in.txt").string() + "' '" + (dir / "out.txt").string() + "'";
  // std::system returns nonzero both when the shell cannot run the command and when the program
  // exits with an error.
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "the oracle failed: " << command;
    return std::nullopt;
  }
  std::ifstream out(dir / "out.txt", std::ios::binary);
  std::vector<std::string> answers;
  for (std::string line; std::getline(out, line);) answers.push_back(line);
  return answers;
}

}  // namespace tml::test
