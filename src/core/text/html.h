#pragma once

#include <string>
#include <string_view>

namespace tml::text {

// Text made safe for HTML element content and double-quoted attribute values:
// "&", "<", ">" and '"' become character references, every other byte stays,
// so UTF-8 and GBK text pass through unchanged.
std::string escapeHtml(std::string_view text);

// Appends escapeHtml(text) to out, for builders that escape piece by piece.
void appendEscapedHtml(std::string& out, std::string_view text);

}  // namespace tml::text
