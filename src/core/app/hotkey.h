#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tml::app {

// A system-wide hot key as newhotkey reads it from an option text such as
// "Alt+B", "Ctrl+Alt+7" or "Shift+F11".
struct HotKey {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  // Exactly one of these is set: a single character (its code point, upper
  // case for letters), or a function key 1..12.
  char32_t character = 0;
  int functionKey = 0;

  bool operator==(const HotKey&) const = default;
};

// Modifiers are found anywhere in the text; what is left after removing every
// "Shift", "Ctrl", "Alt" and "+" is the key. No key (an empty rest, "F13",
// "Tab"...) means the hot key cannot be registered.
std::optional<HotKey> parseHotKey(std::string_view text);

}  // namespace tml::app
