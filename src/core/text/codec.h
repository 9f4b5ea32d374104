#pragma once

#include <string>
#include <string_view>

namespace tml::text {

// The local code page is GB18030 (a superset of GBK, byte-for-byte equal for
// every GBK character). Decoding follows the web's gb18030 decoder, except
// that nothing is lost: any byte that does not decode to a character which
// encodes back to the same bytes is kept as a lone surrogate U+DC80..U+DCFF
// (the "surrogateescape" form) inside the UTF-8 result, and the encoder turns
// such a surrogate back into the original byte. So gbkToUtf8 followed by
// utf8ToGbk gives back any byte string unchanged, and utf8ToGbk followed by
// gbkToUtf8 gives back any valid UTF-8 text that holds no surrogate.

// GB18030 bytes -> UTF-8 (with escaped bytes as described above).
std::string gbkToUtf8(std::string_view gbk);

// UTF-8 -> GB18030 bytes. Escaped bytes come back as themselves; bytes that
// are not valid UTF-8 (also a UTF-8-encoded surrogate outside U+DC80..U+DCFF)
// are passed through unchanged. Every Unicode scalar value has a GB18030 form,
// so nothing turns into "?".
std::string utf8ToGbk(std::string_view utf8);

// True when the bytes are valid UTF-8 and hold no surrogate, so no escaped byte.
bool isCleanUtf8(std::string_view utf8);

}  // namespace tml::text
