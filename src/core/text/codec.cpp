#include "text/codec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/gb18030_tables.h"

namespace tml::text {

namespace {

using gb18030::kBmpPointerEnd;
using gb18030::kIndex;
using gb18030::kIndexSize;

constexpr uint32_t kSupplementaryPointerFirst = 189000;
constexpr uint32_t kSupplementaryPointerLast = 1237575;
constexpr uint32_t kA3A0Pointer = 6555;
constexpr uint32_t kEscapeBase = 0xDC00;

// (lead - 0x81) * 190 + trailOffset gives the two-byte pointer; -1 marks a
// byte that cannot be a second byte of a two-byte code.
constexpr std::array<int16_t, 256> kTrailOffset = [] {
  std::array<int16_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x40 && b <= 0x7E) {
      t[b] = static_cast<int16_t>(b - 0x40);
    } else if (b >= 0x80 && b <= 0xFE) {
      t[b] = static_cast<int16_t>(b - 0x41);
    } else {
      t[b] = -1;
    }
  }
  return t;
}();

uint32_t packTwoBytes(uint32_t pointer) {
  uint32_t lead = pointer / 190 + 0x81;
  uint32_t t = pointer % 190;
  return lead << 8 | (t + (t < 0x3F ? 0x40 : 0x41));
}

uint32_t packFourBytes(uint32_t pointer) {
  uint32_t b4 = 0x30 + pointer % 10;
  pointer /= 10;
  uint32_t b3 = 0x81 + pointer % 126;
  pointer /= 126;
  uint32_t b2 = 0x30 + pointer % 10;
  uint32_t b1 = 0x81 + pointer / 10;
  return b1 << 24 | b2 << 16 | b3 << 8 | b4;
}

struct Tables {
  // BMP code point -> its bytes, packed big-endian: a value below 0x100 is one
  // byte, below 0x10000 two bytes, otherwise four. Surrogates other than the
  // escapes have no form and are never looked up.
  std::array<uint32_t, 0x10000> encode{};
  // Two-byte pointer -> the character's UTF-8 bytes in the low three bytes
  // (first byte lowest) and their count in the top byte; 0 when the bytes do
  // not come back from encoding that character and so must stay escaped.
  std::array<uint32_t, kIndexSize> decodeTwo{};
  // Four-byte BMP pointer -> code point, or 0 as above.
  std::array<uint16_t, kBmpPointerEnd> decodeFour{};
};

uint32_t packUtf8(uint32_t cp) {
  if (cp < 0x800) return 2u << 24 | (0x80 | (cp & 0x3F)) << 8 | (0xC0 | cp >> 6);
  return 3u << 24 | (0x80 | (cp & 0x3F)) << 16 | (0x80 | (cp >> 6 & 0x3F)) << 8 | (0xE0 | cp >> 12);
}

// The code point of every four-byte BMP pointer, by walking the ranges in
// order (a search per pointer cost most of the tables' making).
template <typename F>
void forEachFourBytePointer(F&& f) {
  for (size_t r = 0; r < gb18030::kRangeCount; ++r) {
    const uint32_t first = gb18030::kRanges[r].pointer;
    const uint32_t end = r + 1 < gb18030::kRangeCount ? gb18030::kRanges[r + 1].pointer : kBmpPointerEnd;
    for (uint32_t p = first; p < end && p < kBmpPointerEnd; ++p)
      f(p, static_cast<uint16_t>(gb18030::kRanges[r].codePoint + (p - first)));
  }
}

// Made in place: the tables are 430 KB, too much to build on the stack and copy.
void buildTables(Tables& t) {
  for (uint32_t cp = 0; cp < 0x80; ++cp) t.encode[cp] = cp;
  forEachFourBytePointer([&](uint32_t p, uint16_t cp) { t.encode[cp] = packFourBytes(p); });
  // The two-byte form wins over a four-byte one, and the first pointer of a
  // code point listed twice wins; walking backwards gives both.
  for (uint32_t p = kIndexSize; p-- > 0;) t.encode[kIndex[p]] = packTwoBytes(p);

  // Pages in code page 936 write the euro sign as 0x80, which the decoder
  // reads as U+20AC; encoding it back to 0x80 keeps such pages intact.
  // GB18030's own euro code A2E3 then no longer round-trips and stays escaped.
  t.encode[0x20AC] = 0x80;
  // The decoder reads A3A0 as U+3000, which is A1A1. Reading it as GB18030's
  // U+E5E5 instead gives A3A0 and U+E5E5 a round trip each.
  t.encode[0xE5E5] = packTwoBytes(kA3A0Pointer);
  // These private-use code points lost their two-byte codes to standard
  // characters; their GB18030-2022 four-byte codes (which the decoder's ranges
  // would read as a character that has a two-byte code) give them a form.
  for (const gb18030::PuaForm& f : gb18030::kPua2022) t.encode[f.codePoint] = packFourBytes(f.pointer);
  for (uint32_t b = 0x80; b <= 0xFF; ++b) t.encode[kEscapeBase + b] = b;

  for (uint32_t p = 0; p < kIndexSize; ++p) {
    uint16_t cp = p == kA3A0Pointer ? 0xE5E5 : kIndex[p];
    t.decodeTwo[p] = t.encode[cp] == packTwoBytes(p) ? packUtf8(cp) : 0;
  }
  forEachFourBytePointer(
      [&](uint32_t p, uint16_t cp) { t.decodeFour[p] = t.encode[cp] == packFourBytes(p) ? cp : 0; });
  for (const gb18030::PuaForm& f : gb18030::kPua2022) {
    if (f.pointer < kBmpPointerEnd)
      t.decodeFour[f.pointer] = t.encode[f.codePoint] == packFourBytes(f.pointer) ? f.codePoint : 0;
  }
}

const Tables& tables() {
  static const Tables* const t = [] {
    auto* made = new Tables();
    buildTables(*made);
    return made;
  }();
  return *t;
}

// Input is converted in blocks; before each block the output gets room for the
// most that block can produce, so the inner loops write without checks.
constexpr size_t kBlock = 4096;
// Room for a sequence that starts inside a block and ends after it.
constexpr size_t kSlack = 16;

// Writes into a string through a raw pointer; the string is cut to the
// written length at the end.
class Writer {
 public:
  Writer(std::string& out, size_t expected) : m_out(out) {
    m_out.resize(expected);
    m_p = m_out.data();
    m_end = m_p + m_out.size();
  }

  void reserve(size_t n) {
    if (static_cast<size_t>(m_end - m_p) < n) {
      size_t used = static_cast<size_t>(m_p - m_out.data());
      m_out.resize(std::max(m_out.size() + m_out.size() / 2, used + n));
      m_p = m_out.data() + used;
      m_end = m_out.data() + m_out.size();
    }
  }

  void put(uint8_t b) { *m_p++ = static_cast<char>(b); }

  // Copies the ASCII bytes from s[i] up to end, eight at a time while it can.
  size_t putAscii(const uint8_t* s, size_t i, size_t end) {
    while (i + 8 <= end) {
      uint64_t w;
      std::memcpy(&w, s + i, 8);
      if (w & 0x8080808080808080ULL) break;
      std::memcpy(m_p, &w, 8);
      m_p += 8;
      i += 8;
    }
    while (i < end && s[i] < 0x80) put(s[i++]);
    return i;
  }

  void putPackedUtf8(uint32_t u) {
    m_p[0] = static_cast<char>(u);
    m_p[1] = static_cast<char>(u >> 8);
    m_p[2] = static_cast<char>(u >> 16);
    m_p += u >> 24;
  }

  void putUtf8(uint32_t cp) {
    if (cp < 0x80) {
      put(static_cast<uint8_t>(cp));
    } else if (cp < 0x10000) {
      putPackedUtf8(packUtf8(cp));
    } else {
      put(static_cast<uint8_t>(0xF0 | cp >> 18));
      put(static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F)));
      put(static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F)));
      put(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    }
  }

  // A byte below 0x80 stands for itself; any other byte is kept escaped.
  void putRaw(uint8_t b) {
    if (b < 0x80) {
      put(b);
    } else {
      putPackedUtf8(packUtf8(kEscapeBase + b));
    }
  }

  // GB18030 bytes of a packed encode-table value.
  void putGb(uint32_t v) {
    if (v < 0x100) {
      put(static_cast<uint8_t>(v));
    } else if (v < 0x10000) {
      m_p[0] = static_cast<char>(v >> 8);
      m_p[1] = static_cast<char>(v);
      m_p += 2;
    } else {
      m_p[0] = static_cast<char>(v >> 24);
      m_p[1] = static_cast<char>(v >> 16);
      m_p[2] = static_cast<char>(v >> 8);
      m_p[3] = static_cast<char>(v);
      m_p += 4;
    }
  }

  void finish() { m_out.resize(static_cast<size_t>(m_p - m_out.data())); }

 private:
  std::string& m_out;
  char* m_p;
  char* m_end;
};

bool isDigit(uint8_t b) { return b >= 0x30 && b <= 0x39; }

// Everything but a complete two-byte character: 0x80, 0xFF, four-byte codes
// and every kind of error. Returns the index after what it consumed.
size_t decodeSlow(const Tables& t, const uint8_t* s, size_t i, size_t n, Writer& out) {
  uint8_t b = s[i];
  if (b == 0x80) {
    out.putUtf8(0x20AC);
    return i + 1;
  }
  if (b == 0xFF || i + 1 == n) {
    out.putRaw(b);
    return i + 1;
  }
  uint8_t b2 = s[i + 1];
  if (isDigit(b2)) {
    // A four-byte code. When it breaks off early, only the first byte is in
    // error and the following bytes are read again from the second.
    if (i + 3 >= n || s[i + 2] < 0x81 || s[i + 2] > 0xFE || !isDigit(s[i + 3])) {
      out.putRaw(b);
      return i + 1;
    }
    uint8_t b3 = s[i + 2];
    uint8_t b4 = s[i + 3];
    uint32_t pointer = (b - 0x81) * 12600u + (b2 - 0x30) * 1260u + (b3 - 0x81) * 10u + (b4 - 0x30);
    uint32_t cp = 0;
    if (pointer < kBmpPointerEnd) {
      cp = t.decodeFour[pointer];
    } else if (pointer >= kSupplementaryPointerFirst && pointer <= kSupplementaryPointerLast) {
      cp = 0x10000 + (pointer - kSupplementaryPointerFirst);
    }
    if (cp != 0) {
      out.putUtf8(cp);
    } else {
      // A complete four-byte code without a character is one error: all four
      // bytes are kept as they are.
      for (size_t k = 0; k < 4; ++k) out.putRaw(s[i + k]);
    }
    return i + 4;
  }
  // A two-byte code without a character (the fast path took all others).
  out.putRaw(b);
  if (b2 < 0x80) return i + 1;  // an ASCII second byte is read again as itself
  out.putRaw(b2);
  return i + 2;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  const Tables& t = tables();
  const auto* s = reinterpret_cast<const uint8_t*>(gbk.data());
  const size_t n = gbk.size();
  std::string result;
  // Chinese text grows by half; the most any byte gives is three.
  Writer out(result, std::min(3 * n, n + n / 2 + 3 * kBlock) + kSlack);
  size_t i = 0;
  while (i < n) {
    const size_t blockEnd = std::min(n, i + kBlock);
    out.reserve(3 * (blockEnd - i) + kSlack);
    while (i < blockEnd) {
      uint8_t b = s[i];
      if (b < 0x80) {
        i = out.putAscii(s, i, blockEnd);
        continue;
      }
      if (b != 0x80 && b != 0xFF && i + 1 < n) {
        int off = kTrailOffset[s[i + 1]];
        if (off >= 0) {
          uint32_t u = t.decodeTwo[(b - 0x81) * 190 + off];
          if (u != 0) {
            out.putPackedUtf8(u);
            i += 2;
            continue;
          }
        }
      }
      i = decodeSlow(t, s, i, n, out);
    }
  }
  out.finish();
  return result;
}

namespace {

// Decodes one UTF-8 sequence at s[i] (s[i] >= 0x80). Returns its length and
// sets cp, or returns 0 when the bytes there are not valid UTF-8. U+DC80..U+DCFF
// are accepted as escaped bytes; every other surrogate is invalid.
size_t decodeUtf8(const uint8_t* s, size_t i, size_t n, uint32_t& cp) {
  uint8_t b = s[i];
  auto cont = [&](size_t k, uint8_t lo = 0x80, uint8_t hi = 0xBF) {
    return i + k < n && s[i + k] >= lo && s[i + k] <= hi;
  };
  if (b >= 0xC2 && b <= 0xDF) {
    if (!cont(1)) return 0;
    cp = (b & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu);
    return 2;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    bool ok;
    if (b == 0xE0) {
      ok = cont(1, 0xA0, 0xBF);
    } else if (b == 0xED) {
      ok = cont(1, 0x80, 0x9F) || cont(1, 0xB2, 0xB3);
    } else {
      ok = cont(1);
    }
    if (!ok || !cont(2)) return 0;
    cp = (b & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    bool ok = b == 0xF0 ? cont(1, 0x90, 0xBF) : b == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1);
    if (!ok || !cont(2) || !cont(3)) return 0;
    cp = (b & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 | (s[i + 3] & 0x3Fu);
    return 4;
  }
  return 0;
}

bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string utf8ToGbk(std::string_view utf8) {
  const Tables& t = tables();
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  std::string result;
  // Chinese text shrinks by a third; the most any byte gives is two.
  Writer out(result, std::min(2 * n, n + 2 * kBlock) + kSlack);
  size_t i = 0;
  while (i < n) {
    const size_t blockEnd = std::min(n, i + kBlock);
    out.reserve(2 * (blockEnd - i) + kSlack);
    while (i < blockEnd) {
      uint8_t b = s[i];
      if (b < 0x80) {
        i = out.putAscii(s, i, blockEnd);
        continue;
      }
      // Three-byte sequences with leads other than E0 and ED need no check
      // beyond their continuation bytes; they hold all CJK characters.
      if (b >= 0xE1 && b <= 0xEF && b != 0xED && i + 2 < n && isContinuation(s[i + 1]) &&
          isContinuation(s[i + 2])) {
        uint32_t cp = (b & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
        out.putGb(t.encode[cp]);
        i += 3;
        continue;
      }
      uint32_t cp = 0;
      size_t len = decodeUtf8(s, i, n, cp);
      if (len == 0) {
        out.put(b);
        ++i;
        continue;
      }
      i += len;
      out.putGb(cp < 0x10000 ? t.encode[cp] : packFourBytes(kSupplementaryPointerFirst + cp - 0x10000));
    }
  }
  out.finish();
  return result;
}

bool isCleanUtf8(std::string_view utf8) {
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t cp = 0;
    size_t len = decodeUtf8(s, i, n, cp);
    if (len == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace tml::text
