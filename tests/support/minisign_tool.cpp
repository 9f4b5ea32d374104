/*
 * Drives the minisign command-line tool through runTool, and each MinisignKey call succeeds only
 * when the tool exits with 0. The constructor creates the key pair in dir. sign and verifies then
 * use that pair, and publicKeyLine reads back the public file that generation wrote.
 */
#include "support/minisign_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

extern char** environ;

namespace tml::test {

int runTool(const std::vector<std::string>& argv) {
  // posix_spawnp takes mutable char* arguments, so a copy supplies them without touching the
  // caller's vector, and it keeps the strings alive until the child has started.
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // All three standard streams go to /dev/null, so the tool can never wait for input from the
  // test's terminal or mix its messages into the test output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp searches PATH for args[0]. A nonzero rc means no child started, so there is
  // nothing to wait for.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  // A child that a signal ended counts as a failure, with the same -1 as a failed start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

MinisignKey::MinisignKey(std::filesystem::path dir) : m_pub(dir / "test.pub"), m_sec(dir / "test.key") {
  std::filesystem::create_directories(dir);
  // The -f flag lets the tool overwrite key files left in dir. A failure only sets m_ok, and sign
  // and verifies then just fail, so callers check ok().
  m_ok = runTool({"minisign", "-G", "-W", "-f", "-p", m_pub.string(), "-s", m_sec.string()}) == 0;
}

bool MinisignKey::sign(const std::filesystem::path& file, Mode mode, const std::string& trustedComment,
                       std::filesystem::path sigFile) const {
  // An empty sigFile selects the default name: book.txt is signed into book.txt.minisig.
  if (sigFile.empty()) sigFile = file.string() + ".minisig";
  std::vector<std::string> argv{"minisign", "-S",          "-s", m_sec.string(),
                                "-m",       file.string(), "-x", sigFile.string()};
  // Only legacy mode adds a flag; Mode::prehashed leaves the tool's default.
  if (mode == Mode::legacy) argv.push_back("-l");
  // An empty trusted comment adds no -t, so the tool writes its own.
  if (!trustedComment.empty()) {
    argv.push_back("-t");
    argv.push_back(trustedComment);
  }
  return runTool(argv) == 0;
}

bool MinisignKey::verifies(const std::filesystem::path& file, const std::filesystem::path& sigFile) const {
  return runTool({"minisign", "-V", "-q", "-p", m_pub.string(), "-m", file.string(), "-x",
                  sigFile.string()}) == 0;
}

std::string MinisignKey::publicKeyLine() const {
  std::ifstream in(m_pub);
  std::string line;
  while (std::getline(in, line)) {
    // Skips the "untrusted comment:" line and returns the first other non-empty line; the result
    // is empty when the file is missing or holds no such line.
    if (!line.empty() && line.rfind("untrusted comment:", 0) != 0) return line;
  }
  return {};
}

}  // namespace tml::test
