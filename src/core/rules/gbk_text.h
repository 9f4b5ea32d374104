#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tml::rules {

// Plain text operations on GBK (GB18030) bytes. A match never starts inside a
// multi-byte character: the text is walked character by character from the
// start, a lead byte 0x81..0xFE taking a trail byte with it (or three more
// bytes for the four-byte form).

// Byte length of the character that starts at pos (1, 2 or 4).
std::size_t gbkCharLength(std::string_view text, std::size_t pos);

// First occurrence of needle at a character boundary at or after from (which
// must itself be a boundary); npos when there is none or needle is empty.
std::size_t gbkFind(std::string_view text, std::string_view needle, std::size_t from = 0);

// Replaces every occurrence of from, scanning from the left without
// overlapping and without rescanning inserted text. An empty from replaces
// nothing. Returns whether anything was replaced.
bool gbkReplaceAll(std::string& text, std::string_view from, std::string_view to);

std::string gbkReplaced(std::string_view text, std::string_view from, std::string_view to);

enum class ReplaceResult { Unchanged, Replaced, TooLarge };

// gbkReplaceAll that gives up, leaving text as it was, when the result would
// be longer than maxSize.
ReplaceResult gbkReplaceAllWithin(std::string& text, std::string_view from, std::string_view to,
                                  std::size_t maxSize);

// True for a byte that is always the first byte of a character (never a trail
// byte or a digit of the four-byte form): text that begins with it is found at
// any byte offset where it occurs, without walking from the start.
bool gbkAlwaysStartsCharacter(unsigned char c);

// Operator 1: drop what precedes the first occurrence of a, then what follows
// the end of the first occurrence of b in what is left. An empty or missing
// marker leaves that side uncut.
std::string cut(std::string_view text, std::string_view a, std::string_view b);

}  // namespace tml::rules
