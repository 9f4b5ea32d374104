#include "text/codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "text/utf16.h"

namespace tml::text {
namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

std::string utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The escaped form of one byte 0x80..0xFF.
std::string esc(int b) { return utf8(0xDC00 + b); }

std::string hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : s) {
    if (!h.empty()) h += ' ';
    h += digits[c >> 4];
    h += digits[c & 15];
  }
  return h;
}

// The four-byte code of a GB18030 pointer.
std::string fourBytes(uint32_t pointer) {
  return bytes({static_cast<int>(0x81 + pointer / 12600), static_cast<int>(0x30 + pointer / 1260 % 10),
                static_cast<int>(0x81 + pointer / 10 % 126), static_cast<int>(0x30 + pointer % 10)});
}

int characters(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

struct DecodeCase {
  const char* name;
  std::string gbk;
  std::string utf8;
};

TEST(Codec, DecodesWorkedCases) {
  const std::vector<DecodeCase> cases = {
      {"empty", "", ""},
      {"ascii", "Hello, 123\r\n", "Hello, 123\r\n"},
      {"gbk chinese", bytes({0xD6, 0xD0, 0xCE, 0xC4}), "中文"},
      {"gbk with ascii", bytes({'a', 0xB5, 0xDA, 0xD2, 0xBB, 0xD5, 0xC2, '1'}), "a第一章1"},
      {"0x80 is the euro sign", bytes({0x80}), "€"},
      {"A8BC", bytes({0xA8, 0xBC}), utf8(0x1E3F)},
      {"four-byte U+0080", bytes({0x81, 0x30, 0x81, 0x30}), utf8(0x80)},
      {"four-byte pointer 7457", bytes({0x81, 0x35, 0xF4, 0x37}), utf8(0xE7C7)},
      {"four-byte last BMP", bytes({0x84, 0x31, 0xA4, 0x39}), utf8(0xFFFF)},
      {"supplementary first", bytes({0x90, 0x30, 0x81, 0x30}), utf8(0x10000)},
      {"supplementary U+20087", bytes({0x95, 0x32, 0x90, 0x31}), utf8(0x20087)},
      {"supplementary last", bytes({0xE3, 0x32, 0x9A, 0x35}), utf8(0x10FFFF)},
      {"FE51 private use", bytes({0xFE, 0x51}), utf8(0xE816)},
      {"FE59 GB18030-2022", bytes({0xFE, 0x59}), utf8(0x9FB4)},
      {"A6D9 vertical comma", bytes({0xA6, 0xD9}), utf8(0xFE10)},
      {"A6DA swapped pair", bytes({0xA6, 0xDA}), utf8(0xFE12)},
      {"A1A1 ideographic space", bytes({0xA1, 0xA1}), utf8(0x3000)},
      {"A3A0 is U+E5E5", bytes({0xA3, 0xA0}), utf8(0xE5E5)},
      {"moved private use", bytes({0x84, 0x31, 0x82, 0x36}), utf8(0xE78D)},
      {"trail 0x80", bytes({0x81, 0x80}), utf8(0x4E90)},
      {"user-defined area", bytes({0xAA, 0xA1}), utf8(0xE000)},
      // Invalid and incomplete sequences keep their bytes.
      {"lone lead at end", bytes({'a', 0x81}), "a" + esc(0x81)},
      {"lead then ascii", bytes({0x81, ' ', 'A'}), esc(0x81) + " A"},
      {"lead then 0x7F", bytes({0x81, 0x7F}), esc(0x81) + "\x7F"},
      {"lead then FF", bytes({0x81, 0xFF}), esc(0x81) + esc(0xFF)},
      {"FF", bytes({0xFF, 'x'}), esc(0xFF) + "x"},
      {"FF before a character", bytes({0xFF, 0xD6, 0xD0}), esc(0xFF) + "中"},
      {"GB18030 euro A2E3 stays escaped", bytes({0xA2, 0xE3}), esc(0xA2) + esc(0xE3)},
      {"four-byte cut after two", bytes({0x81, 0x30}), esc(0x81) + "0"},
      {"four-byte cut after three", bytes({0x81, 0x30, 0x81}), esc(0x81) + "0" + esc(0x81)},
      {"four-byte bad third byte", bytes({0x81, 0x30, 'A', 0xD6, 0xD0}), esc(0x81) + "0A中"},
      // The second byte is read again, so 0x30 0xD6 0xD0 gives "0中".
      {"four-byte bad fourth byte", bytes({0x81, 0x30, 0xD6, 0xD0}), esc(0x81) + "0中"},
      {"four-byte gap after BMP", bytes({0x84, 0x31, 0xA5, 0x30}), esc(0x84) + "1" + esc(0xA5) + "0"},
      {"four-byte beyond U+10FFFF", bytes({0xE3, 0x32, 0x9A, 0x36}), esc(0xE3) + "2" + esc(0x9A) + "6"},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(hex(gbkToUtf8(c.gbk)), hex(c.utf8)) << c.name;
    EXPECT_EQ(hex(utf8ToGbk(gbkToUtf8(c.gbk))), hex(c.gbk)) << c.name;
  }
}

struct EncodeCase {
  const char* name;
  std::string utf8;
  std::string gbk;
};

TEST(Codec, EncodesWorkedCases) {
  const std::vector<EncodeCase> cases = {
      {"ascii", "abc\r\n", "abc\r\n"},
      {"chinese", "中文", bytes({0xD6, 0xD0, 0xCE, 0xC4})},
      {"euro to 0x80", "€", bytes({0x80})},
      {"U+0080", utf8(0x80), bytes({0x81, 0x30, 0x81, 0x30})},
      {"U+1E3F", utf8(0x1E3F), bytes({0xA8, 0xBC})},
      {"U+E7C7", utf8(0xE7C7), bytes({0x81, 0x35, 0xF4, 0x37})},
      {"U+FE10 two-byte form", utf8(0xFE10), bytes({0xA6, 0xD9})},
      {"U+9FB4 two-byte form", utf8(0x9FB4), bytes({0xFE, 0x59})},
      {"moved private use", utf8(0xE81E), bytes({0x82, 0x35, 0x90, 0x37})},
      {"U+E5E5", utf8(0xE5E5), bytes({0xA3, 0xA0})},
      {"emoji", utf8(0x1F600), bytes({0x94, 0x39, 0xFC, 0x36})},
      {"escaped bytes", esc(0x81) + esc(0xFF), bytes({0x81, 0xFF})},
      // Bytes that are not UTF-8 pass through unchanged.
      {"raw gbk", bytes({0xD6, 0xD0, 'x', 0xCE, 0xC4}), bytes({0xD6, 0xD0, 'x', 0xCE, 0xC4})},
      {"truncated sequence", bytes({'a', 0xE4, 0xB8}), bytes({'a', 0xE4, 0xB8})},
      {"overlong slash", bytes({0xC0, 0xAF}), bytes({0xC0, 0xAF})},
      {"overlong three bytes", bytes({0xE0, 0x80, 0xAF}), bytes({0xE0, 0x80, 0xAF})},
      {"high surrogate", bytes({0xED, 0xA0, 0x80}), bytes({0xED, 0xA0, 0x80})},
      {"surrogate below escapes", bytes({0xED, 0xB2, 0x7F}), bytes({0xED, 0xB2, 0x7F})},
      {"U+DC7F is no escape", utf8(0xDC7F), bytes({0xED, 0xB1, 0xBF})},
      {"U+DD00 is no escape", utf8(0xDD00), bytes({0xED, 0xB4, 0x80})},
      {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), bytes({0xF4, 0x90, 0x80, 0x80})},
      {"lone continuation", bytes({0x80, 'a'}), bytes({0x80, 'a'})},
  };
  for (const EncodeCase& c : cases) EXPECT_EQ(hex(utf8ToGbk(c.utf8)), hex(c.gbk)) << c.name;
}

// A view that ends inside a character must not be read past its end.
TEST(Codec, StopsAtTheEndOfTheView) {
  const std::string gbk = bytes({'a', 0xD6, 0xD0, 0x81, 0x30, 0x81, 0x30});
  EXPECT_EQ(hex(gbkToUtf8(std::string_view(gbk).substr(0, 2))), hex("a" + esc(0xD6)));
  EXPECT_EQ(hex(gbkToUtf8(std::string_view(gbk).substr(3, 3))), hex(esc(0x81) + "0" + esc(0x81)));
  const std::string text = "a中";
  EXPECT_EQ(hex(utf8ToGbk(std::string_view(text).substr(0, 3))), hex(bytes({'a', 0xE4, 0xB8})));
  EXPECT_FALSE(isCleanUtf8(std::string_view(text).substr(0, 3)));
}

// Every code of the code page either reads as one character that encodes
// back to the same bytes, or is kept escaped. Only A2E3 (GB18030's euro,
// written 0x80 here) is escaped among the complete codes.
TEST(Codec, EveryCompleteCodeRoundTrips) {
  int escapedTwo = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      std::string gbk = bytes({lead, trail});
      std::string text = gbkToUtf8(gbk);
      ASSERT_EQ(utf8ToGbk(text), gbk) << hex(gbk);
      if (!isCleanUtf8(text)) {
        ++escapedTwo;
        EXPECT_EQ(gbk, bytes({0xA2, 0xE3}));
      } else {
        EXPECT_EQ(characters(text), 1) << hex(gbk);
      }
    }
  }
  EXPECT_EQ(escapedTwo, 1);

  for (uint32_t p = 0; p < 39420; ++p) {
    std::string gbk = fourBytes(p);
    std::string text = gbkToUtf8(gbk);
    ASSERT_TRUE(isCleanUtf8(text)) << hex(gbk);
    ASSERT_EQ(characters(text), 1) << hex(gbk);
    ASSERT_EQ(utf8ToGbk(text), gbk) << hex(gbk);
  }
  for (uint32_t p = 39420; p < 1587600; p += 997) {
    std::string gbk = fourBytes(p);
    std::string text = gbkToUtf8(gbk);
    EXPECT_EQ(utf8ToGbk(text), gbk) << hex(gbk);
    bool supplementary = p >= 189000 && p <= 1237575;
    EXPECT_EQ(isCleanUtf8(text), supplementary) << hex(gbk);
  }
}

// Every Unicode scalar value has one form that reads back as itself. Blocks
// of consecutive code points are converted at once; a failing block is
// checked one character at a time to name the culprit.
TEST(Codec, EveryScalarValueRoundTrips) {
  for (char32_t first = 0; first <= 0x10FFFF; first += 0x1000) {
    std::string text;
    for (char32_t cp = first; cp < first + 0x1000; ++cp)
      if (cp < 0xD800 || cp > 0xDFFF) text += utf8(cp);
    if (gbkToUtf8(utf8ToGbk(text)) == text) continue;
    for (char32_t cp = first; cp < first + 0x1000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      ASSERT_EQ(hex(gbkToUtf8(utf8ToGbk(utf8(cp)))), hex(utf8(cp))) << "U+" << std::hex << uint32_t{cp};
    }
  }
}

std::string randomBytes(std::mt19937& rng, size_t length) {
  // Bias towards lead bytes, digits and trail bytes so that many candidate
  // multi-byte sequences, complete and broken, turn up.
  static const int pool[] = {0x00, 0x30, 0x35, 0x39, 0x40, 0x41, 0x7E, 0x7F, 0x80, 0x81, 0x84,
                             0x90, 0xA1, 0xA2, 0xA3, 0xA6, 0xA8, 0xD6, 0xE3, 0xFE, 0xFF};
  std::uniform_int_distribution<int> any(0, 255);
  std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
  std::string s(length, '\0');
  for (char& c : s) c = static_cast<char>(rng() % 2 ? any(rng) : pool[pick(rng)]);
  return s;
}

TEST(Codec, RandomBytesRoundTrip) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    for (size_t length = 0; length <= 64; ++length) {
      std::string gbk = randomBytes(rng, length);
      std::string text = gbkToUtf8(gbk);
      ASSERT_EQ(hex(utf8ToGbk(text)), hex(gbk)) << "seed " << seed;
    }
  }
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    std::mt19937 rng(seed);
    std::string gbk = randomBytes(rng, 200000 + seed);
    EXPECT_TRUE(utf8ToGbk(gbkToUtf8(gbk)) == gbk) << "seed " << seed;
  }
}

TEST(Codec, RandomTextRoundTrips) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<char32_t> ascii(0, 0x7F), bmp(0x80, 0xFFFF), all(0x80, 0x10FFFF),
        cjk(0x4E00, 0x9FFF);
    std::string text;
    size_t length = seed % 40 == 0 ? 5000 : rng() % 65;
    for (size_t k = 0; k < length; ++k) {
      char32_t cp;
      switch (rng() % 4) {
        case 0:
          cp = ascii(rng);
          break;
        case 1:
          cp = cjk(rng);
          break;
        case 2:
          cp = bmp(rng);
          break;
        default:
          cp = all(rng);
          break;
      }
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      text += utf8(cp);
    }
    ASSERT_TRUE(isCleanUtf8(text));
    ASSERT_EQ(hex(gbkToUtf8(utf8ToGbk(text))), hex(text)) << "seed " << seed;
  }
}

TEST(Codec, IsCleanUtf8) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain ascii", true},
      {"中文 and €", true},
      {utf8(0x10FFFF), true},
      {utf8(0xFFFF), true},
      {esc(0x81), false},
      {"a" + esc(0xFF) + "b", false},
      {bytes({0xED, 0xA0, 0x80}), false},
      {bytes({0xD6, 0xD0}), false},
      {bytes({0xE4, 0xB8}), false},
      {bytes({0xC0, 0x80}), false},
      {bytes({0xF4, 0x90, 0x80, 0x80}), false},
      {bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), false},
  };
  for (const auto& [text, clean] : cases) EXPECT_EQ(isCleanUtf8(text), clean) << hex(text);
}

// The codec against Python's gb18030 codec: every complete code, every BMP
// scalar value and random texts that cross the codec's block boundaries.
//
// Python follows GB18030-2005. The codec follows the 2022 edition (as the
// web's decoder does), which swapped a few characters between private-use
// code points and standard ones, and reads the euro sign as the web does;
// codes that touch those characters are left out. So are bytes that are not
// a complete code: Python refuses them, the codec keeps them escaped.

// The characters the 2022 edition moved, on either side of the move, and the
// euro sign.
const std::set<char32_t>& editionDifferences() {
  static const std::set<char32_t> points = [] {
    std::set<char32_t> s{0x1E3F, 0xE7C7, 0xE81E, 0xE826, 0xE82B, 0xE82C,
                         0xE832, 0xE843, 0xE854, 0xE864, 0x20AC};
    for (char32_t c = 0xE78D; c <= 0xE796; ++c) s.insert(c);
    for (char32_t c = 0xFE10; c <= 0xFE19; ++c) s.insert(c);
    for (char32_t c = 0x9FB4; c <= 0x9FBB; ++c) s.insert(c);
    return s;
  }();
  return points;
}

// A complete code the two editions read alike: its reading by the codec is
// neither an escape nor one of the moved characters.
bool readAlike(const std::string& code) {
  const std::string text = gbkToUtf8(code);
  if (!isCleanUtf8(text)) return false;
  for (char32_t cp : editionDifferences())
    if (text == utf8(cp)) return false;
  return true;
}

struct Case {
  char kind;  // 'd': GBK to decode, 'e': UTF-8 to encode, 'u'/'w': UTF-8 to UTF-16LE and back
  std::string input;
};

// Python's answers, all cases in one process.
std::vector<std::string> pythonAnswers(const std::vector<Case>& cases) {
  std::vector<std::string> lines;
  lines.reserve(cases.size());
  for (const Case& c : cases) lines.push_back(c.kind + (" " + hex(c.input)));
  return test::runOracle(TML_PYTHON_EXECUTABLE,
                         std::string(TML_SOURCE_DIR) + "/tests/core/text/codec_oracle.py", lines)
      .value_or(std::vector<std::string>{});
}

TEST(CodecOracle, AgreesWithPythonsGb18030) {
  std::vector<std::string> codes;  // complete codes read alike by both editions
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      if (trail != 0x7F && readAlike(bytes({lead, trail}))) codes.push_back(bytes({lead, trail}));
  for (std::uint32_t p = 0; p < 39420; ++p)
    if (readAlike(fourBytes(p))) codes.push_back(fourBytes(p));
  for (std::uint32_t p = 189000; p <= 1237575; p += 101) codes.push_back(fourBytes(p));  // beyond the BMP

  std::vector<Case> cases;
  for (const std::string& code : codes) cases.push_back({'d', code});
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if ((cp < 0xD800 || cp > 0xDFFF) && !editionDifferences().count(cp)) cases.push_back({'e', utf8(cp)});
  }
  // Random texts of a few KB: runs of ASCII among codes of every length, so
  // that codes fall across the codec's 4 KB blocks and its eight-byte ASCII
  // steps. Each is decoded, and its decoded text encoded.
  std::mt19937 random(20261215);
  for (int n = 0; n < 300; ++n) {
    std::string gbk;
    const std::size_t size = 1 + random() % 12000;
    while (gbk.size() < size) {
      if (random() % 3 == 0) {
        for (std::uint32_t k = random() % 20; k > 0; --k) gbk += static_cast<char>(0x20 + random() % 0x5F);
      } else {
        gbk += codes[random() % codes.size()];
      }
    }
    cases.push_back({'d', gbk});
    cases.push_back({'e', gbkToUtf8(gbk)});
  }

  const std::vector<std::string> answers = pythonAnswers(cases);
  ASSERT_EQ(answers.size(), cases.size());
  int differing = 0;
  for (std::size_t i = 0; i < cases.size() && differing < 20; ++i) {
    const Case& c = cases[i];
    const std::string ours = hex(c.kind == 'd' ? gbkToUtf8(c.input) : utf8ToGbk(c.input));
    if (ours != answers[i]) {
      ++differing;
      ADD_FAILURE() << (c.kind == 'd' ? "decoding " : "encoding ") << hex(c.input).substr(0, 64)
                    << "\n  ours   " << ours.substr(0, 64) << "\n  python " << answers[i].substr(0, 64);
    }
  }
}

std::string littleEndian(const std::u16string& units) {
  std::string out;
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

TEST(CodecOracle, Utf16KeepsEscapedBytesAsPythonsSurrogatepassDoes) {
  // Decoded random bytes (escaped bytes, characters of every length, codes
  // beyond the BMP), and random UTF-16 with lone surrogates of both halves.
  std::mt19937 random(20261216);
  std::vector<Case> cases;
  for (int n = 0; n < 400; ++n) {
    std::string gbk = randomBytes(random, random() % 300);
    if (n % 4 == 0) gbk += fourBytes(189000 + random() % 1000000);
    const std::string text = gbkToUtf8(gbk);
    // The whole way a chapter takes through an editor and back.
    ASSERT_EQ(hex(utf8ToGbk(utf16ToUtf8(utf8ToUtf16(text)))), hex(gbk));
    cases.push_back({'u', text});
    std::u16string units;
    for (std::uint32_t k = random() % 40; k > 0; --k)
      units += static_cast<char16_t>(random() % 2 ? 0xD700 + random() % 0x900 : random() % 0x10000);
    cases.push_back({'w', littleEndian(units)});
  }
  const std::vector<std::string> answers = pythonAnswers(cases);
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::u16string units;
    for (std::size_t k = 0; k + 1 < c.input.size(); k += 2)
      units += static_cast<char16_t>(static_cast<unsigned char>(c.input[k]) |
                                     static_cast<unsigned char>(c.input[k + 1]) << 8);
    const std::string ours = hex(c.kind == 'u' ? littleEndian(utf8ToUtf16(c.input)) : utf16ToUtf8(units));
    ASSERT_EQ(ours, answers[i]) << c.kind << " " << hex(c.input).substr(0, 64);
  }
}

}  // namespace
}  // namespace tml::text
