#pragma once

#include <string>
#include <string_view>

namespace tml::text {

// Text from web pages (book and chapter names, addresses, chapter text) goes
// to terminals and message windows. Control characters in it could move the
// cursor, clear the screen, set a window title or cut a line, and tabs or
// line breaks would break the columns of tab-separated output. These functions
// make such text safe to show: control characters (C0, DEL, C1) become
// visible escapes ("\t", "\n", "\r", "\x1b", "\u0085"), and bytes that are not
// valid UTF-8 (also the codec's kept stray bytes, U+DC80..U+DCFF) become
// U+FFFD. Everything else, backslashes included, stays as it is.

// For one field or one line: no control character survives.
std::string printableField(std::string_view utf8);

// For text of many lines: like printableField, but line feeds, CR LF pairs
// and tabs stay as they are (a lone CR, which would overwrite the line, does
// not).
std::string printableText(std::string_view utf8);

// Without the blanks at both ends that input checks ignore: spaces and
// control characters (bytes up to 0x20), never a character of the text itself
// (a full-width space is text).
std::string_view trimBlank(std::string_view text);

}  // namespace tml::text
