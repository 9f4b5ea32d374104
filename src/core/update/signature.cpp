#include "update/signature.h"

#include <sodium.h>

#include <string>
#include <vector>

namespace tml::update {
namespace {

constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kAlgBytes = 2;

bool sodiumReady() {
  static const bool ready = ::sodium_init() >= 0;
  return ready;
}

std::string_view trimLine(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The whole text must be base64 of exactly `size` bytes.
std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text, std::size_t size) {
  std::vector<unsigned char> out(size + 1);
  std::size_t len = 0;
  const char* end = nullptr;
  if (::sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || len != size) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    out.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

std::optional<PublicKey> parsePublicKey(std::string_view text) {
  if (!sodiumReady()) return std::nullopt;
  for (std::string_view line : lines(text)) {
    line = trimLine(line);
    if (line.empty() || line.starts_with(kUntrusted)) continue;
    auto raw = decodeBase64(line, kAlgBytes + kKeyIdBytes + 32);
    if (!raw || (*raw)[0] != 'E' || (*raw)[1] != 'd') return std::nullopt;
    PublicKey key;
    std::copy(raw->begin() + kAlgBytes, raw->begin() + kAlgBytes + kKeyIdBytes, key.keyId.begin());
    std::copy(raw->begin() + kAlgBytes + kKeyIdBytes, raw->end(), key.key.begin());
    return key;
  }
  return std::nullopt;
}

SignatureStatus verifySignature(std::string_view bytes, std::string_view minisig, const PublicKey& key) {
  if (!sodiumReady()) return SignatureStatus::malformed;
  const auto ls = lines(minisig);
  if (ls.size() < 4 || !ls[0].starts_with(kUntrusted) || !ls[2].starts_with(kTrusted)) {
    return SignatureStatus::malformed;
  }
  for (std::size_t i = 4; i < ls.size(); ++i) {
    if (!trimLine(ls[i]).empty()) return SignatureStatus::malformed;
  }
  auto sig = decodeBase64(trimLine(ls[1]), kAlgBytes + kKeyIdBytes + crypto_sign_BYTES);
  auto global = decodeBase64(trimLine(ls[3]), crypto_sign_BYTES);
  if (!sig || !global) return SignatureStatus::malformed;
  // The trusted comment is signed as written, up to the line end.
  std::string_view comment = ls[2].substr(kTrusted.size());
  if (comment.ends_with('\r')) comment.remove_suffix(1);

  const bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
  const bool hashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!legacy && !hashed) return SignatureStatus::malformed;
  if (!std::equal(key.keyId.begin(), key.keyId.end(), sig->begin() + kAlgBytes))
    return SignatureStatus::otherKey;

  const unsigned char* signature = sig->data() + kAlgBytes + kKeyIdBytes;
  int rc;
  if (hashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr, 0);
    rc = crypto_sign_verify_detached(signature, digest, sizeof digest, key.key.data());
  } else {
    rc = crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(bytes.data()),
                                     bytes.size(), key.key.data());
  }
  if (rc != 0) return SignatureStatus::badSignature;

  std::vector<unsigned char> signedComment(signature, signature + crypto_sign_BYTES);
  signedComment.insert(signedComment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signedComment.data(), signedComment.size(),
                                  key.key.data()) != 0) {
    return SignatureStatus::badComment;
  }
  return SignatureStatus::valid;
}

std::string_view signatureStatusName(SignatureStatus status) {
  switch (status) {
    case SignatureStatus::valid:
      return "valid";
    case SignatureStatus::malformed:
      return "not a minisign signature";
    case SignatureStatus::otherKey:
      return "signed with another key";
    case SignatureStatus::badSignature:
      return "signature does not match the file";
    case SignatureStatus::badComment:
      return "trusted comment was altered";
  }
  return "unknown";
}

}  // namespace tml::update
