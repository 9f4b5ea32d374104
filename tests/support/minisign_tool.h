#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tml::test {

// Runs a program found on PATH with stdin, stdout and stderr on /dev/null;
// its exit code, or -1 when it could not run or a signal ended it.
int runTool(const std::vector<std::string>& argv);

// A minisign key pair made by the real minisign tool in a folder of the
// test, without a password. The tool is the independent judge of what a
// valid signature is.
class MinisignKey {
 public:
  explicit MinisignKey(std::filesystem::path dir);

  enum class Mode { prehashed, legacy };
  // Signs file into file + ".minisig" (or into sigFile); false when the tool failed.
  bool sign(const std::filesystem::path& file, Mode mode = Mode::prehashed,
            const std::string& trustedComment = "", std::filesystem::path sigFile = {}) const;
  // Whether minisign itself accepts the signature.
  bool verifies(const std::filesystem::path& file, const std::filesystem::path& sigFile) const;

  const std::filesystem::path& publicFile() const { return m_pub; }
  // The base64 line of the public key, as install.ini holds it.
  std::string publicKeyLine() const;
  bool ok() const { return m_ok; }

 private:
  std::filesystem::path m_pub;
  std::filesystem::path m_sec;
  bool m_ok = false;
};

}  // namespace tml::test
