/*
 * Cross-checks verifySignature and parsePublicKey against the real minisign tool through the
 * MinisignKey helper. The Signatures fixture makes a key pair for each test and parses its public
 * line into m_public. Its signBytes signs with the tool, and its expectSameVerdict compares our
 * verdict with minisign's on the same bytes. The tests cover both signing modes over many sizes,
 * random tampering of file and signature, altered trusted comments, foreign keys, malformed files
 * and CR LF line ends.
 */
#include "update/signature.h"

#include <gtest/gtest.h>

#include <random>

#include "support/minisign_tool.h"
#include "support/temp_dir.h"

namespace tml::update {
namespace {

using test::MinisignKey;

// Fills n bytes from the low 8 bits of each draw; n of 0 gives an empty string.
std::string randomBytes(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

class Signatures : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops SetUp when no key pair exists, since every test needs m_public.
    ASSERT_TRUE(m_key.ok()) << "minisign could not make a key pair";
    auto key = parsePublicKey(m_key.publicKeyLine());
    ASSERT_TRUE(key);
    m_public = *key;
  }

  // Signs bytes with the real tool and returns the signature text.
  std::string signBytes(const std::string& bytes, MinisignKey::Mode mode, const std::string& comment = "") {
    // Every call reuses f.bin, so each signature overwrites the previous file and its .minisig.
    m_dir.write("f.bin", bytes);
    EXPECT_TRUE(m_key.sign(m_dir / "f.bin", mode, comment));
    return m_dir.read("f.bin.minisig");
  }

  // Our verdict and minisign's on the same file and signature must agree.
  void expectSameVerdict(const std::string& bytes, const std::string& sig, const std::string& what) {
    m_dir.write("g.bin", bytes);
    m_dir.write("g.bin.minisig", sig);
    const bool tool = m_key.verifies(m_dir / "g.bin", m_dir / "g.bin.minisig");
    const bool ours = verifySignature(bytes, sig, m_public) == SignatureStatus::valid;
    EXPECT_EQ(ours, tool) << what;
  }

  test::TempDir m_dir;
  // Declared after m_dir, so the temp folder already exists when the key is built under it;
  // members are constructed in declaration order.
  MinisignKey m_key{m_dir / "key"};
  PublicKey m_public;
};

TEST_F(Signatures, WhatMinisignSignsVerifiesAndRandomTamperingFails) {
  // A fixed seed keeps the tampered positions and replacement characters the same from run to run.
  std::mt19937 rng(20261215);
  // The sizes include the empty file and the neighbours of 64.
  const std::size_t sizes[] = {0, 1, 63, 64, 65, 4096, 100000};
  for (auto mode : {MinisignKey::Mode::prehashed, MinisignKey::Mode::legacy}) {
    for (std::size_t size : sizes) {
      const std::string what = std::string(mode == MinisignKey::Mode::legacy ? "legacy" : "prehashed") +
                               " size " + std::to_string(size);
      const std::string bytes = randomBytes(rng, size);
      // Odd sizes get a non-ASCII trusted comment and even sizes an empty one, so both kinds are
      // signed and verified.
      const std::string sig = signBytes(bytes, mode, size % 2 ? "版本 1.10 发布" : "");
      EXPECT_EQ(verifySignature(bytes, sig, m_public), SignatureStatus::valid) << what;
      // The second line is the base64 signature, whose first two characters differ between legacy
      // and prehashed mode.
      EXPECT_EQ(sig.substr(sig.find('\n') + 1, 2), mode == MinisignKey::Mode::legacy ? "RW" : "RU") << what;

      if (size > 0) {
        std::string tampered = bytes;
        // XOR with a value from 1 to 255 always changes the chosen byte; it can never leave it
        // equal.
        tampered[rng() % size] ^= static_cast<char>(1 + rng() % 255);
        EXPECT_EQ(verifySignature(tampered, sig, m_public), SignatureStatus::badSignature) << what;
        expectSameVerdict(tampered, sig, what + ", file tampered");
      }
      // Appending one byte must also fail, so the file's length is part of what is checked.
      std::string longer = bytes + "x";
      EXPECT_EQ(verifySignature(longer, sig, m_public), SignatureStatus::badSignature) << what;

      // Any single changed character of the signature file (the untrusted
      // comment may change freely): minisign is the judge.
      for (int round = 0; round < 4; ++round) {
        std::string badSig = sig;
        std::size_t at = rng() % badSig.size();
        // The replacement comes from base64 letters, padding, space, newline and one letter
        // outside base64. When it equals the current character it becomes A, or B if the current
        // character is A, so every round really changes the file.
        char repl = "AZaz09+/= \nx"[rng() % 12];
        if (badSig[at] == repl) repl = repl == 'A' ? 'B' : 'A';
        badSig[at] = repl;
        // A change inside the untrusted comment may still verify; only agreement with minisign is
        // required.
        expectSameVerdict(bytes, badSig, what + ", signature changed at " + std::to_string(at));
      }
    }
  }
}

TEST_F(Signatures, AlteredTrustedCommentAndForeignKeyAreRefused) {
  const std::string bytes = "program bytes";
  const std::string sig = signBytes(bytes, MinisignKey::Mode::prehashed, "version 1.10");
  std::string comment = sig;
  // 12 is the length of "version 1.10"; the replacement has the same length, so only the comment's
  // content differs.
  comment.replace(comment.find("version 1.10"), 12, "version 9.99");
  EXPECT_EQ(verifySignature(bytes, comment, m_public), SignatureStatus::badComment);
  expectSameVerdict(bytes, comment, "trusted comment altered");

  MinisignKey other(m_dir / "other");
  ASSERT_TRUE(other.ok());
  m_dir.write("h.bin", bytes);
  ASSERT_TRUE(other.sign(m_dir / "h.bin"));
  // A signature made with another key pair carries that pair's key id and is refused as otherKey.
  EXPECT_EQ(verifySignature(bytes, m_dir.read("h.bin.minisig"), m_public), SignatureStatus::otherKey);
  // The same key id with another key is still no valid signature.
  auto otherKey = parsePublicKey(other.publicKeyLine());
  ASSERT_TRUE(otherKey);
  // Copying our key id into the foreign key gets past the id comparison, so the check on the
  // signature itself must then fail with badSignature.
  otherKey->keyId = m_public.keyId;
  EXPECT_EQ(verifySignature(bytes, sig, *otherKey), SignatureStatus::badSignature);
}

TEST_F(Signatures, MalformedSignatureFiles) {
  const std::string bytes = "x";
  const std::string sig = signBytes(bytes, MinisignKey::Mode::prehashed);
  const auto nl1 = sig.find('\n');
  const auto nl2 = sig.find('\n', nl1 + 1);
  // line2 is the signature line that sits between the untrusted comment and the trusted comment.
  const std::string line2 = sig.substr(nl1 + 1, nl2 - nl1 - 1);
  // Every case must come back as malformed rather than badSignature, including an empty text, a
  // lone comment, missing lines, a shortened signature, an unknown tag, a trailing line and an
  // HTML page.
  const std::string cases[] = {
      "",
      "untrusted comment: x\n",
      sig.substr(0, nl2 + 1),                                                   // no trusted comment
      sig.substr(nl1 + 1),                                                      // no untrusted comment line
      "untrusted comment: x\n" + line2.substr(4) + "\n" + sig.substr(nl2 + 1),  // cut signature
      "untrusted comment: x\nRXN" + line2.substr(3) + "\n" + sig.substr(nl2 + 1),  // unknown algorithm
      sig + "extra line\n",
      "<html>404 not found</html>",
  };
  for (const auto& c : cases) EXPECT_EQ(verifySignature(bytes, c, m_public), SignatureStatus::malformed) << c;
  // CR LF line ends as a Windows service might send them still verify.
  std::string crlf;
  // Replaces every LF with CR LF, leaving all other characters as they are.
  for (char c : sig) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(verifySignature(bytes, crlf, m_public), SignatureStatus::valid);
}

TEST(PublicKeys, LineOrWholeFile) {
  test::TempDir dir;
  MinisignKey key(dir / "k");
  ASSERT_TRUE(key.ok());
  const std::string line = key.publicKeyLine();
  const auto fromLine = parsePublicKey(line);
  // The whole .pub file, including its untrusted comment line, must parse to the same key and id
  // as the bare key line.
  const auto fromFile = parsePublicKey(dir.read("k/test.pub"));
  ASSERT_TRUE(fromLine);
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(fromLine->key, fromFile->key);
  EXPECT_EQ(fromLine->keyId, fromFile->keyId);
  // These are refused: an empty text, a bare tag, a key line cut short by four characters, a key
  // line whose first two characters are replaced by RU, and a comment with no key line.
  for (std::string bad : {std::string(), std::string("RWQ"), line.substr(0, line.size() - 4),
                          "RU" + line.substr(2), std::string("untrusted comment: only\n")}) {
    EXPECT_FALSE(parsePublicKey(bad)) << bad;
  }
}

}  // namespace
}  // namespace tml::update
