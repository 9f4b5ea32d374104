#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tml::app {

// Runs a program by name (looked up in PATH) with these arguments, without a
// shell, and returns its exit status (-1 when it could not be started).
using CommandRunner = std::function<int(const std::vector<std::string>& argv)>;

// The ways the desktop offers to turn the computer off, tried in this order.
// Fixed texts only: nothing the user typed ever reaches a command.
const std::vector<std::vector<std::string>>& shutdownCommands();

// Asks the system to turn the computer off at once: the first command that
// succeeds ends the attempt. False when none did.
bool shutdownComputer(const CommandRunner& run);

// The runner of the real program: posix_spawnp and a wait for the exit.
int runCommand(const std::vector<std::string>& argv);

}  // namespace tml::app
