/*
 * Parses a hot-key option text into modifier flags and one key. The modifier names are detected by
 * substring and then erased along with every "+", and the remainder must be exactly one UTF-8
 * character or F1 to F12.
 */
#include "app/hotkey.h"

#include <cctype>

namespace tml::app {

namespace {

void eraseAll(std::string& s, std::string_view what) {
  // The search restarts from the beginning after each erase, which is enough since erasing only
  // shortens the string.
  for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what)) s.erase(pos, what.size());
}

// The code point of s when s is exactly one UTF-8 character.
std::optional<char32_t> singleCharacter(const std::string& s) {
  if (s.empty()) return std::nullopt;
  const auto b = static_cast<unsigned char>(s[0]);
  // The lead byte sets the length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx three, 11110xxx four;
  // anything else, such as a stray continuation byte, is rejected.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || s.size() != len) return std::nullopt;
  char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Each following byte must have the form 10xxxxxx and contributes its low six bits.
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  return cp;
}

}  // namespace

std::optional<HotKey> parseHotKey(std::string_view text) {
  HotKey key;
  std::string rest(text);
  key.shift = rest.find("Shift") != std::string::npos;
  key.ctrl = rest.find("Ctrl") != std::string::npos;
  key.alt = rest.find("Alt") != std::string::npos;
  // Every "+" goes too, so "Ctrl++" leaves an empty rest and yields no key.
  for (std::string_view w : {"Shift", "Ctrl", "Alt", "+"}) eraseAll(rest, w);

  if (auto cp = singleCharacter(rest)) {
    // Only ASCII is uppercased: "Alt+b" gives 'B', while a non-ASCII character keeps its code
    // point.
    key.character = (*cp < 0x80) ? static_cast<char32_t>(std::toupper(static_cast<int>(*cp))) : *cp;
    return key;
  }
  // A lone "F" was already taken above as the letter F, so this branch sees only "F" followed by
  // one or two more characters.
  if (rest.size() >= 2 && rest.size() <= 3 && rest[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return std::nullopt;
      n = n * 10 + (rest[i] - '0');
    }
    // A leading zero is rejected ("F0", "F01"), as is anything above 12 ("F13").
    if (rest[1] == '0' || n < 1 || n > 12) return std::nullopt;
    key.functionKey = n;
    return key;
  }
  return std::nullopt;
}

}  // namespace tml::app
