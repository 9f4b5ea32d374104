#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tsv.h"

namespace tml::e2e {

// A program started as a separate process, its stdout read through a pipe and
// its stderr written to errFile. A process still running when this goes away
// is sent SIGTERM (the dev server stops cleanly on it) and reaped.
class ChildProcess {
 public:
  // unprivileged: when the tests run as root, the program runs as nobody, so
  // that file permissions bind it as they bind a user.
  explicit ChildProcess(std::vector<std::string> argv, const std::string& errFile = "/dev/null",
                        bool unprivileged = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of stdout without its "\n"; empty at the end.
  std::string readLine();
  // Everything left on stdout, up to the end.
  std::string readAll();
  // Waits for the end: the exit code, or -1 when a signal ended it.
  int wait();
  void kill(int sig);

 private:
  pid_t m_pid = -1;
  bool m_waited = false;
  FILE* m_out = nullptr;
};

struct CliRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs tomeloft-cli with args to the end; stderr goes through errFile.
CliRun runCli(std::vector<std::string> args, const std::filesystem::path& errFile, bool unprivileged = false);

// tomeloft-devserver on a free loopback port, serving books x chapters with
// its state under root (more command-line options in `options`). Its first line
// of output names the service address; the lines that follow stay for the test to read.
class DevServerProcess {
 public:
  DevServerProcess(const std::filesystem::path& root, int books, int chapters,
                   const std::vector<std::string>& options = {});

  // "http://127.0.0.1:PORT/", or empty when the server did not start.
  const std::string& serviceUrl() const { return m_serviceUrl; }
  int port() const;
  std::string readLine() { return m_process.readLine(); }

 private:
  ChildProcess m_process;
  std::string m_serviceUrl;
};

using test::rows;
using test::split;

}  // namespace tml::e2e
