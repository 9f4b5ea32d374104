#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tml::rules {

// What JavaScript's String.fromCharCode(<args>) gives, as UTF-8, for args
// written as a list of numeric literals: decimal (with fraction and exponent),
// 0x hexadecimal, 0o and legacy leading-zero octal, 0b binary, each with
// optional unary signs and surrounded by any JavaScript white space. Each value
// wraps to a 16-bit code unit as JavaScript does; a surrogate pair becomes its
// character and a lone surrogate, which has no form in the local code page,
// becomes "?". Anything else (identifiers, calls, malformed numbers) is no
// result, so the caller leaves the reference as it was.
std::optional<std::string> fromCharCode(std::string_view utf8Args);

}  // namespace tml::rules
