#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tml::update {

// Starts program (relative to folder, or absolute) with folder as its working
// folder and args as its arguments, without a shell: nothing in a name or an
// argument is interpreted. The child's process id, or nothing when the
// program could not be started (missing, not executable, not a program).
std::optional<pid_t> startProgram(const std::filesystem::path& folder, const std::filesystem::path& program,
                                  const std::vector<std::string>& args = {});

// Starts the program like startProgram and waits without limit until it
// ends. True when it was started, whatever its exit status; false (and no
// wait) when it could not be started.
bool WinExecAndWait32(const std::filesystem::path& folder, const std::filesystem::path& program,
                      const std::vector<std::string>& args = {});

}  // namespace tml::update
