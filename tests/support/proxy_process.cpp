/*
 * Starts a proxy program as a child process for one test and waits until its loopback port accepts
 * connections. The constructor spawns the child and polls it with canConnect. stop, which the
 * destructor also runs, kills and reaps the child. findProgram supplies the full path, which
 * posix_spawn needs because it does not search PATH.
 */
#include "support/proxy_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace tml::test {

namespace {

// A successful connect on loopback is the readiness signal. The socket is closed at once in either
// case.
bool canConnect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace

std::string findProgram(const std::string& name) {
  // Only these fixed folders are searched, not PATH; the first executable match wins.
  for (const char* dir : {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/bin", "/sbin"}) {
    std::filesystem::path p = std::filesystem::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

ProxyProcess::ProxyProcess(const std::string& program, std::vector<std::string> args, int port) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input stays inherited; only the proxy's output is silenced.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    m_pid = -1;
    return;
  }
  // Wait for the proxy to listen; this is readiness, not a measured time.
  for (int i = 0; i < 1000 && !m_ready; ++i) {
    // A child that has already exited can never become ready. waitpid has reaped it here, so m_pid
    // is cleared and stop() will not signal that pid.
    if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
      m_pid = -1;
      return;
    }
    // There are up to 1000 polls 10 ms apart, about 10 s in all. When the port never opens,
    // ready() stays false and the child runs on until stop().
    m_ready = canConnect(port);
    if (!m_ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ProxyProcess::stop() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    // Clearing m_pid makes a second stop() do nothing, such as the destructor's call after an
    // explicit one.
    m_pid = -1;
  }
  m_ready = false;
}

}  // namespace tml::test
