#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "library/library_types.h"

namespace tml::fs {
class AppPaths;
}

namespace tml::speech {

// A text made ready for the engine: line breaks normalised to CR LF, the
// speech clean-up of the rule language (getmarkstr, which works on GBK
// bytes) applied, and line breaks normalised again. UTF-8 in and out.
std::string speechText(std::string_view utf8);

// The prepared text of a library chapter; a missing file gives empty text.
std::string chapterSpeechText(const fs::AppPaths& paths, library::Id bookId, library::Id zhangjieId);
// The prepared text of a local GBK text file; a missing file gives empty text.
std::string localFileSpeechText(const std::filesystem::path& file);

// getlenxx: the offset, in GBK bytes, of character `position` of a UTF-8
// text, which is how the caption's text store counts. A full-width character
// takes two, anything else one; a position past the end gives the length.
std::size_t getlenxx(std::string_view utf8, std::size_t position);

// `length` characters of a UTF-8 text from character `position` (clipped at
// the end of the text).
std::string_view utf8Slice(std::string_view utf8, std::size_t position, std::size_t length);

// The number of bytes of the UTF-8 sequence that starts with this byte (1 for
// a stray byte), so that walking a text never stops inside a character.
std::size_t utf8Length(unsigned char lead);

}  // namespace tml::speech
