/*
 * Keeps one secret key in a key file and seals short secrets with it using libsodium's secretbox.
 * loadSecretKey reads the file and, when asked, creates it with a fresh random key and reads it
 * back. protectSecret and unprotectSecret turn text into a prefixed base64 box and back with that
 * key. Each entry point checks sodiumReady before any libsodium call.
 */
#include "settings/secret_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace tml::settings {
namespace {

// The key is handed to secretbox as raw bytes, so its size must be exactly the library's key size.
static_assert(sizeof(SecretKey) == crypto_secretbox_KEYBYTES);

bool sodiumReady() {
  // A function-local static runs sodium_init once, even when several threads call.
  static const bool ready = ::sodium_init() >= 0;
  return ready;
}

// damaged: a regular file of the wrong size, which a fresh key may replace;
// unavailable: anything else that stops reading, which is left alone.
enum class KeyRead { ok, missing, damaged, unavailable };

KeyRead readKey(const std::filesystem::path& keyFile, SecretKey& key) {
  int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // Only a missing file may lead to creation; any other open error is unavailable.
  if (fd < 0) return errno == ENOENT ? KeyRead::missing : KeyRead::unavailable;
  struct stat st {};
  KeyRead result = KeyRead::unavailable;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_size != static_cast<off_t>(key.size())) {
      result = KeyRead::damaged;
    } else {
      // A key that others could read protects nothing; tighten it.
      if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
      std::size_t got = 0;
      while (got < key.size()) {
        ssize_t n = ::read(fd, key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      // A short read stays unavailable, so that file is neither used nor replaced.
      if (got == key.size()) result = KeyRead::ok;
    }
  }
  ::close(fd);
  return result;
}

// Writes a fresh key next to keyFile. With replace the new key goes over a
// damaged one; otherwise it is linked in only if no key appeared meanwhile,
// so two programs starting together end up sharing one key.
bool writeNewKey(const std::filesystem::path& keyFile, bool replace) {
  static std::atomic<unsigned> counter{0};
  // The pid and a per-process counter keep temporary names apart between programs and between
  // threads of one program; O_EXCL refuses any clash left over.
  const std::filesystem::path tmp =
      keyFile.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  SecretKey key;
  ::randombytes_buf(key.data(), key.size());
  bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::sodium_memzero(key.data(), key.size());
  ok = (::close(fd) == 0) && ok;
  if (ok) {
    if (replace) {
      ok = ::rename(tmp.c_str(), keyFile.c_str()) == 0;
    } else if (::link(tmp.c_str(), keyFile.c_str()) != 0) {
      // EEXIST: another program made the key first, which is what we want.
      ok = errno == EEXIST;
    }
  }
  ::unlink(tmp.c_str());
  // The temporary name is removed in every case: after link the key file still holds the data
  // under its own name, and after rename the temporary name no longer exists.
  return ok;
}

}  // namespace

std::optional<SecretKey> loadSecretKey(const std::filesystem::path& keyFile, bool create) {
  if (keyFile.empty() || !sodiumReady()) return std::nullopt;
  SecretKey key;
  KeyRead r = readKey(keyFile, key);
  if (r == KeyRead::ok) return key;
  if (!create || r == KeyRead::unavailable) return std::nullopt;

  // Levels above the key's folder come from create_directories, whose error is ignored; the folder
  // itself is made 0700, and an existing one is accepted.
  const std::filesystem::path dir = keyFile.parent_path();
  std::error_code ec;
  if (!dir.parent_path().empty()) std::filesystem::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!writeNewKey(keyFile, r == KeyRead::damaged)) return std::nullopt;
  // Read back instead of kept, so that when another program's key won the link this program uses
  // that one.
  if (readKey(keyFile, key) == KeyRead::ok) return key;
  return std::nullopt;
}

bool isProtectedSecret(std::string_view stored) { return stored.starts_with(kSecretPrefix); }

std::string protectSecret(std::string_view plain, const SecretKey& key) {
  if (!sodiumReady()) return {};
  // Layout: nonce, then MAC and ciphertext; a 5-byte secret takes NONCEBYTES + MACBYTES + 5 bytes.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = box.data();
  ::randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  ::crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          key.data());
  const std::size_t b64Size = sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string b64(b64Size, '\0');
  ::sodium_bin2base64(b64.data(), b64.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
  b64.resize(b64Size - 1);  // the encoder counts the terminating NUL
  return std::string(kSecretPrefix) + b64;
}

std::optional<std::string> unprotectSecret(std::string_view stored, const SecretKey& key) {
  if (!isProtectedSecret(stored) || !sodiumReady()) return std::nullopt;
  std::string_view b64 = stored.substr(kSecretPrefix.size());
  if (b64.empty()) return std::nullopt;
  std::vector<unsigned char> box(b64.size());
  std::size_t boxLen = 0;
  const char* end = nullptr;
  // Input the decoder did not consume, or a box shorter than nonce plus MAC, is rejected; the
  // length check also keeps the plaintext size below from underflowing.
  if (::sodium_base642bin(box.data(), box.size(), b64.data(), b64.size(), nullptr, &boxLen, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != b64.data() + b64.size() || boxLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  const unsigned char* nonce = box.data();
  const unsigned char* cipher = nonce + crypto_secretbox_NONCEBYTES;
  const std::size_t cipherLen = boxLen - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
  // Opening fails on a wrong key or any altered byte, and then nothing is returned.
  if (::crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher, cipherLen, nonce,
                                   key.data()) != 0) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace tml::settings
