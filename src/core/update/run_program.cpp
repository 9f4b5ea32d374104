#include "update/run_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace tml::update {

std::optional<pid_t> startProgram(const std::filesystem::path& folder, const std::filesystem::path& program,
                                  const std::vector<std::string>& args) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::absolute(folder, ec);
  if (ec) return std::nullopt;
  const std::filesystem::path exe = program.is_absolute() ? program : dir / program;

  std::vector<std::string> argvText;
  argvText.push_back(exe.string());
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return std::nullopt;
  }
  // The child starts with no blocked signals and default handlers, whatever
  // this process (a GUI, a server thread) has set up for itself.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  if (rc == 0) rc = posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  return pid;
}

bool WinExecAndWait32(const std::filesystem::path& folder, const std::filesystem::path& program,
                      const std::vector<std::string>& args) {
  const auto pid = startProgram(folder, program, args);
  if (!pid) return false;
  int status = 0;
  while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace tml::update
