#pragma once

#include <string_view>

namespace tml::text {

// Whether an address starts with "http://" or "https://". The scheme of an
// address is case-insensitive, so "HTTP://" and "Https://" count as well;
// every check of an address's scheme goes through here.
bool hasWebScheme(std::string_view address);

}  // namespace tml::text
