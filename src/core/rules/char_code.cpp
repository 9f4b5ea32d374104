/*
 * Evaluates the argument list of String.fromCharCode. The UTF-8 text is decoded into code points,
 * and ArgParser reads comma-separated numeric literals by JavaScript's rules. toUint16 wraps each
 * number to a code unit, and the units are joined into UTF-8 with surrogate pairs combined. A
 * failure at any stage gives no result for the whole call.
 */
#include "rules/char_code.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tml::rules {

namespace {

// Code points of valid UTF-8; nullopt for anything else.
std::optional<std::u32string> decodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // Number of continuation bytes implied by the lead byte; a stray continuation byte or a byte
    // 0xF8 and above gives -1.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence that would run past the end of the text fails too.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return std::nullopt;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
      auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (t & 0x3F);
    }
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

// The JavaScript white-space set: tab to carriage return, space, no-break space, the Unicode space
// separators, the line and paragraph separators and the byte-order mark.
bool isJsSpace(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

int digitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
  // 99 is at least every radix used, so a non-digit ends the loop in radixDigits.
  return 99;
}

class ArgParser {
 public:
  explicit ArgParser(const std::u32string& s) : m_s(s) {}

  std::optional<std::vector<double>> parse() {
    std::vector<double> values;
    skipSpace();
    // Empty or all-space arguments give an empty list, and so an empty string.
    if (atEnd()) return values;
    while (true) {
      auto v = argument();
      if (!v) return std::nullopt;
      values.push_back(*v);
      skipSpace();
      if (atEnd()) return values;
      // Anything but a comma after an argument fails, so "1 2" gives no result.
      if (peek() != ',') return std::nullopt;
      ++m_pos;
      skipSpace();
      // "65," gives [65]; "1,,2" still fails because the second comma is not an argument.
      if (atEnd()) return values;  // a trailing comma is allowed in a call
    }
  }

 private:
  bool atEnd() const { return m_pos >= m_s.size(); }
  char32_t peek(std::size_t ahead = 0) const { return m_pos + ahead < m_s.size() ? m_s[m_pos + ahead] : 0; }
  void skipSpace() {
    while (!atEnd() && isJsSpace(peek())) ++m_pos;
  }

  // Takes any number of unary signs, with spaces between, each '-' flipping the sign: "- -5" is 5.
  std::optional<double> argument() {
    double sign = 1;
    while (true) {
      skipSpace();
      char32_t c = peek();
      if (c != '+' && c != '-') break;
      // "++" and "--" are increment operators, which a literal cannot take.
      if (peek(1) == c) return std::nullopt;
      if (c == '-') sign = -sign;
      ++m_pos;
    }
    auto v = literal();
    if (!v) return std::nullopt;
    // A literal must not run straight into a letter or digit (1n, 07e1, 0x1g).
    char32_t next = peek();
    // "0x1g" reads 1 and then meets 'g', so it fails; the '.' rejects "07.5" once "07" has been
    // read as octal.
    if (isDigit(next) || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '_' ||
        next == '$' || next == '.')
      return std::nullopt;
    return sign * *v;
  }

  std::optional<double> radixDigits(int radix) {
    std::size_t start = m_pos;
    double v = 0;
    while (!atEnd() && digitValue(peek()) < radix) v = v * radix + digitValue(m_s[m_pos++]);
    // A prefix with no digits, as in "0x", fails.
    if (m_pos == start) return std::nullopt;
    return v;
  }

  std::optional<double> literal() {
    char32_t c = peek();
    if (c == '0') {
      char32_t x = peek(1);
      // The comma expression steps past the two-character prefix before the digits are read.
      if (x == 'x' || x == 'X') return m_pos += 2, radixDigits(16);
      if (x == 'o' || x == 'O') return m_pos += 2, radixDigits(8);
      if (x == 'b' || x == 'B') return m_pos += 2, radixDigits(2);
      if (isDigit(x)) {
        // A leading zero makes an octal literal unless an 8 or 9 follows, in
        // which case sloppy-mode JavaScript reads the digits as decimal.
        std::size_t end = m_pos + 1;
        bool octal = true;
        // Every following digit is checked, so "0755" is octal 493 while "089" is decimal 89. The
        // leading '0' is read again as an octal digit, adding nothing.
        for (; end < m_s.size() && isDigit(m_s[end]); ++end)
          if (m_s[end] >= '8') octal = false;
        if (octal) return radixDigits(8);
      }
    }
    return decimal();
  }

  std::optional<double> decimal() {
    std::string ascii;
    while (isDigit(peek())) ascii += static_cast<char>(m_s[m_pos++]);
    if (peek() == '.') {
      ascii += static_cast<char>(m_s[m_pos++]);
      while (isDigit(peek())) ascii += static_cast<char>(m_s[m_pos++]);
    }
    // "5." and ".5" are accepted; a lone "." or no digits fails.
    if (ascii.empty() || ascii == ".") return std::nullopt;
    if (peek() == 'e' || peek() == 'E') {
      std::size_t mark = m_pos;
      std::string exponent = "e";
      ++m_pos;
      if (peek() == '+' || peek() == '-') exponent += static_cast<char>(m_s[m_pos++]);
      // An exponent marker without digits puts the position back and fails, so "1e" fails while
      // "1e+3" gives 1000.
      if (!isDigit(peek())) {
        m_pos = mark;
        return std::nullopt;
      }
      while (isDigit(peek())) exponent += static_cast<char>(m_s[m_pos++]);
      ascii += exponent;
    }
    // The text holds only ASCII digits, '.', 'e' and a sign, built above.
    return std::strtod(ascii.c_str(), nullptr);
  }

  // A reference: the code points must outlive the parser, as the caller's local copy does.
  const std::u32string& m_s;
  std::size_t m_pos = 0;
};

std::uint16_t toUint16(double v) {
  // NaN and infinities become 0, as in JavaScript's ToUint16.
  if (!std::isfinite(v)) return 0;
  // Truncates, then wraps modulo 65536: -1 gives 65535 and 65601 gives 65.
  double m = std::fmod(std::trunc(v), 65536.0);
  if (m < 0) m += 65536.0;
  return static_cast<std::uint16_t>(m);
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Only reached for code points from 0x10000, which come only from combined surrogate pairs.
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::optional<std::string> fromCharCode(std::string_view utf8Args) {
  auto codePoints = decodeUtf8(utf8Args);
  if (!codePoints) return std::nullopt;
  auto values = ArgParser(*codePoints).parse();
  if (!values) return std::nullopt;
  std::vector<std::uint16_t> units;
  for (double v : *values) units.push_back(toUint16(v));
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint16_t u = units[i];
    bool high = u >= 0xD800 && u <= 0xDBFF;
    // A high surrogate directly followed by a low one is joined: 0xD83D, 0xDE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A high surrogate without its low partner, or a low surrogate on its own, becomes '?'.
      out += '?';
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace tml::rules
