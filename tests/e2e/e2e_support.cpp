/*
 * Implements process helpers for end-to-end tests on POSIX. ChildProcess forks and execs a
 * program, with its stdout piped back and its stderr sent to a file. runCli uses it to run the CLI
 * to the end, reading all of stdout before waiting, then reading the error file. DevServerProcess
 * starts the dev server and takes the service address from its first output line.
 */
#include "e2e_support.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace tml::e2e {

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::string& errFile, bool unprivileged) {
  int fds[2];
  // If the pipe fails, m_pid stays -1 and m_out stays null, so reads return empty and the
  // destructor skips the kill.
  if (::pipe(fds) != 0) return;
  m_pid = ::fork();
  // In the child, stdout becomes the pipe's write end and stderr the given file.
  if (m_pid == 0) {
    ::dup2(fds[1], 1);
    // Exit codes 126, 125 and 127 tell apart failure to open the error file, failure to drop
    // privileges and failure to exec.
    if (!std::freopen(errFile.c_str(), "w", stderr)) ::_exit(126);
    constexpr uid_t kNobody = 65534;
    // Groups are cleared before the gid, and the gid is set before the uid, because once the uid
    // is nobody the process can no longer change them.
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(125);
    ::close(fds[0]);
    ::close(fds[1]);
    // execv needs a null-terminated array of mutable char pointers; they point into argv's
    // strings, which live until exec.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent has closed its copy of the write end, so reading sees end-of-file once the child
  // exits.
  m_out = ::fdopen(fds[0], "r");
}

ChildProcess::~ChildProcess() {
  if (m_pid > 0 && !m_waited) {
    ::kill(m_pid, SIGTERM);
    wait();
  }
  if (m_out) std::fclose(m_out);
}

std::string ChildProcess::readLine() {
  char buf[4096];
  // fgets takes at most 4095 characters, so a longer line comes back in pieces.
  if (!m_out || !std::fgets(buf, sizeof buf, m_out)) return {};
  std::string line = buf;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

std::string ChildProcess::readAll() {
  std::string all;
  char buf[4096];
  std::size_t n;
  while (m_out && (n = std::fread(buf, 1, sizeof buf, m_out)) > 0) all.append(buf, n);
  return all;
}

int ChildProcess::wait() {
  int status = 0;
  ::waitpid(m_pid, &status, 0);
  m_waited = true;
  // A child ended by a signal, such as SIGKILL from kill, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::kill(int sig) { ::kill(m_pid, sig); }

CliRun runCli(std::vector<std::string> args, const std::filesystem::path& errFile, bool unprivileged) {
  args.insert(args.begin(), TML_CLI);
  CliRun run;
  {
    ChildProcess p(args, errFile.string(), unprivileged);
    run.out = p.readAll();
    run.exitCode = p.wait();
  }
  std::ifstream in(errFile, std::ios::binary);
  // Read after the child has exited, so the error text is complete.
  run.err.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

namespace {

std::vector<std::string> devServerArgs(const std::filesystem::path& root, int books, int chapters,
                                       const std::vector<std::string>& options) {
  // Port 0 lets the server pick a free port, which its service line then reports.
  std::vector<std::string> args{TML_DEVSERVER, "--root", root.string(), "--port", "0"};
  args.insert(args.end(), {"--books", std::to_string(books), "--chapters", std::to_string(chapters)});
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

}  // namespace

DevServerProcess::DevServerProcess(const std::filesystem::path& root, int books, int chapters,
                                   const std::vector<std::string>& options)
    : m_process(devServerArgs(root, books, chapters, options)) {
  const auto head = split(m_process.readLine(), '\t');
  // Expects the first line to be "service", a tab, then the URL; any other line leaves the URL
  // empty, which callers treat as a failed start.
  if (head.size() == 2 && head[0] == "service") m_serviceUrl = head[1];
}

int DevServerProcess::port() const {
  const auto colon = m_serviceUrl.rfind(':');
  return colon == std::string::npos ? 0 : std::stoi(m_serviceUrl.substr(colon + 1));
}

}  // namespace tml::e2e
