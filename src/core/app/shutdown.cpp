#include "app/shutdown.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace tml::app {

const std::vector<std::vector<std::string>>& shutdownCommands() {
  static const std::vector<std::vector<std::string>> commands{
      {"systemctl", "poweroff"},
      {"loginctl", "poweroff"},
      {"dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.login1", "/org/freedesktop/login1",
       "org.freedesktop.login1.Manager.PowerOff", "boolean:true"},
  };
  return commands;
}

bool shutdownComputer(const CommandRunner& run) {
  for (const auto& argv : shutdownCommands())
    if (run(argv) == 0) return true;
  return false;
}

int runCommand(const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tml::app
