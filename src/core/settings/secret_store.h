#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tml::settings {

// The per-user key that protects the proxy password in set.ini. It lives
// outside the program folder, so a copied or shared program folder carries
// only ciphertext.
using SecretKey = std::array<unsigned char, 32>;

// Reads the key file. With create, a missing or damaged key file is replaced
// by a fresh random key (file mode 0600; its folder is made 0700). Returns
// nothing when no key can be read or made.
std::optional<SecretKey> loadSecretKey(const std::filesystem::path& keyFile, bool create);

// The stored form: "enc1:" and the base64 of nonce and ciphertext
// (libsodium crypto_secretbox).
inline constexpr std::string_view kSecretPrefix = "enc1:";

bool isProtectedSecret(std::string_view stored);
std::string protectSecret(std::string_view plain, const SecretKey& key);
// The plain text, or nothing when the stored form is damaged or was made
// under another key.
std::optional<std::string> unprotectSecret(std::string_view stored, const SecretKey& key);

}  // namespace tml::settings
