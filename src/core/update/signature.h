#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tml::update {

// An Ed25519 public key as minisign writes it: "Ed", an 8-byte key id and the
// 32-byte key, in base64.
struct PublicKey {
  std::array<unsigned char, 8> keyId{};
  std::array<unsigned char, 32> key{};
};

// The base64 line of a minisign public key; the whole .pub file (its
// "untrusted comment:" line first) is read as well. Nothing when the text
// holds no such key.
std::optional<PublicKey> parsePublicKey(std::string_view text);

enum class SignatureStatus {
  valid,
  malformed,     // not a minisign signature file
  otherKey,      // signed with another key than the one we trust
  badSignature,  // the bytes are not what was signed
  badComment,    // the trusted comment was changed after signing
};

// Checks a detached minisign signature (legacy "Ed": over the bytes; the
// default "ED": over their BLAKE2b-512 hash) and its global signature over
// the trusted comment, both against key.
SignatureStatus verifySignature(std::string_view bytes, std::string_view minisig, const PublicKey& key);

// A short English name for diagnostics.
std::string_view signatureStatusName(SignatureStatus status);

}  // namespace tml::update
