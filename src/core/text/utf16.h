#pragma once

#include <string>
#include <string_view>

namespace tml::text {

// UTF-8 as gbkToUtf8 writes it <-> UTF-16, for a text widget that holds the
// text while the user edits it. A byte the codec kept as a lone surrogate
// U+DC80..U+DCFF stays that lone surrogate in UTF-16 and comes back as the
// same three bytes, so a chapter that goes into a widget and back unedited
// gives the same file. Any lone surrogate is carried this way (as Python's
// "surrogatepass" does); a byte that is not UTF-8 becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace tml::text
