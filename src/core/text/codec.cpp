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

uint16_t rangesCodePoint(uint32_t pointer) {
  const gb18030::Range* r =
      std::upper_bound(gb18030::kRanges, gb18030::kRanges + gb18030::kRangeCount, pointer,
                       [](uint32_t p, const gb18030::Range& range) { return p < range.pointer; }) -
      1;
  return static_cast<uint16_t>(r->codePoint + (pointer - r->pointer));
}

struct Tables {
  // BMP code point -> its bytes, packed big-endian: a value below 0x100 is one
  // byte, below 0x10000 two bytes, otherwise four. Surrogates other than the
  // escapes have no form and are never looked up.
  std::array<uint32_t, 0x10000> encode{};
  // Two-byte and four-byte BMP pointers -> code point, or 0 when the bytes do
  // not come back from encoding that code point and so must stay escaped.
  std::array<uint16_t, kIndexSize> decodeTwo{};
  std::array<uint16_t, kBmpPointerEnd> decodeFour{};
};

Tables buildTables() {
  Tables t;
  for (uint32_t cp = 0; cp < 0x80; ++cp) t.encode[cp] = cp;
  for (uint32_t p = 0; p < kBmpPointerEnd; ++p) t.encode[rangesCodePoint(p)] = packFourBytes(p);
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
    t.decodeTwo[p] = t.encode[cp] == packTwoBytes(p) ? cp : 0;
  }
  for (uint32_t p = 0; p < kBmpPointerEnd; ++p) {
    uint16_t cp = rangesCodePoint(p);
    for (const gb18030::PuaForm& f : gb18030::kPua2022)
      if (f.pointer == p) cp = f.codePoint;
    t.decodeFour[p] = t.encode[cp] == packFourBytes(p) ? cp : 0;
  }
  return t;
}

const Tables& tables() {
  static const Tables* const t = new Tables(buildTables());
  return *t;
}

// Appends to a string through a raw pointer; the string grows on demand and
// is cut to the written length at the end.
class Writer {
 public:
  Writer(std::string& out, size_t expected) : m_out(out) {
    m_out.resize(expected + 16);
    m_p = m_out.data();
    m_end = m_p + m_out.size();
  }

  void reserve(size_t n) {
    if (static_cast<size_t>(m_end - m_p) < n) grow(n);
  }
  // Callers reserve room first.
  void put(uint8_t b) { *m_p++ = static_cast<char>(b); }
  void put(const char* s, size_t n) {
    std::memcpy(m_p, s, n);
    m_p += n;
  }
  void putUtf8(uint32_t cp) {
    if (cp < 0x80) {
      put(static_cast<uint8_t>(cp));
    } else if (cp < 0x800) {
      put(static_cast<uint8_t>(0xC0 | cp >> 6));
      put(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      put(static_cast<uint8_t>(0xE0 | cp >> 12));
      put(static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F)));
      put(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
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
      putUtf8(kEscapeBase + b);
    }
  }
  void finish() { m_out.resize(static_cast<size_t>(m_p - m_out.data())); }

 private:
  void grow(size_t n) {
    size_t used = static_cast<size_t>(m_p - m_out.data());
    m_out.resize(std::max(m_out.size() * 2, used + n));
    m_p = m_out.data() + used;
    m_end = m_out.data() + m_out.size();
  }

  std::string& m_out;
  char* m_p;
  char* m_end;
};

// Length of the run of ASCII bytes starting at s[i].
size_t asciiRun(const uint8_t* s, size_t i, size_t n) {
  size_t j = i;
  while (j + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, s + j, 8);
    if (w & 0x8080808080808080ULL) break;
    j += 8;
  }
  while (j < n && s[j] < 0x80) ++j;
  return j - i;
}

bool isDigit(uint8_t b) { return b >= 0x30 && b <= 0x39; }

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  const Tables& t = tables();
  const auto* s = reinterpret_cast<const uint8_t*>(gbk.data());
  const size_t n = gbk.size();
  std::string result;
  Writer out(result, n + n / 2);
  size_t i = 0;
  while (i < n) {
    uint8_t b = s[i];
    if (b < 0x80) {
      size_t run = asciiRun(s, i, n);
      out.reserve(run);
      out.put(gbk.data() + i, run);
      i += run;
      continue;
    }
    out.reserve(12);
    if (b == 0x80) {
      out.putUtf8(0x20AC);
      ++i;
      continue;
    }
    if (b == 0xFF || i + 1 == n) {
      out.putRaw(b);
      ++i;
      continue;
    }
    uint8_t b2 = s[i + 1];
    if (isDigit(b2)) {
      // A four-byte code. When it breaks off early, only the first byte is
      // in error and the following bytes are read again from the second.
      if (i + 3 >= n || s[i + 2] < 0x81 || s[i + 2] > 0xFE || !isDigit(s[i + 3])) {
        out.putRaw(b);
        ++i;
        continue;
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
        // A complete four-byte code without a character is one error: all
        // four bytes are kept as they are.
        for (size_t k = 0; k < 4; ++k) out.putRaw(s[i + k]);
      }
      i += 4;
      continue;
    }
    int off = kTrailOffset[b2];
    if (off >= 0) {
      uint16_t cp = t.decodeTwo[(b - 0x81) * 190 + off];
      if (cp != 0) {
        out.putUtf8(cp);
        i += 2;
        continue;
      }
    }
    out.putRaw(b);
    if (b2 < 0x80) {
      // An ASCII second byte is read again as itself.
      ++i;
    } else {
      out.putRaw(b2);
      i += 2;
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

}  // namespace

std::string utf8ToGbk(std::string_view utf8) {
  const Tables& t = tables();
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  std::string result;
  Writer out(result, n);
  size_t i = 0;
  while (i < n) {
    uint8_t b = s[i];
    if (b < 0x80) {
      size_t run = asciiRun(s, i, n);
      out.reserve(run);
      out.put(utf8.data() + i, run);
      i += run;
      continue;
    }
    out.reserve(4);
    uint32_t cp = 0;
    size_t len = decodeUtf8(s, i, n, cp);
    if (len == 0) {
      out.put(b);
      ++i;
      continue;
    }
    i += len;
    uint32_t v = cp < 0x10000 ? t.encode[cp] : packFourBytes(kSupplementaryPointerFirst + cp - 0x10000);
    if (v < 0x100) {
      out.put(static_cast<uint8_t>(v));
    } else if (v < 0x10000) {
      out.put(static_cast<uint8_t>(v >> 8));
      out.put(static_cast<uint8_t>(v));
    } else {
      out.put(static_cast<uint8_t>(v >> 24));
      out.put(static_cast<uint8_t>(v >> 16));
      out.put(static_cast<uint8_t>(v >> 8));
      out.put(static_cast<uint8_t>(v));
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
      i += asciiRun(s, i, n);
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
