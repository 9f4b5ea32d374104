/*
 * Prepares text for the speech engine and maps character positions of a UTF-8 text. speechText
 * passes through GBK because getmarkstr works on GBK bytes, normalising line breaks before and
 * after it. The position helpers walk the text one character at a time with utf8Length, clipping a
 * sequence that is cut off at the end.
 */
#include "speech/speech_text.h"

#include "fs/app_paths.h"
#include "library/book_files.h"
#include "rules/rule_expr.h"
#include "text/codec.h"
#include "text/readtxt.h"

namespace tml::speech {

std::size_t utf8Length(unsigned char lead) {
  // Lead bytes F8–FF and continuation bytes 80–BF fall through to 1.
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  return 1;
}

namespace {

// Byte length of the character at i, never running past the end.
std::size_t charLength(std::string_view s, std::size_t i) {
  std::size_t n = utf8Length(static_cast<unsigned char>(s[i]));
  // A three-byte lead two bytes before the end counts as 2, so the walk lands exactly on the end.
  return i + n <= s.size() ? n : s.size() - i;
}

std::size_t byteOffset(std::string_view s, std::size_t position) {
  std::size_t i = 0;
  for (std::size_t c = 0; c < position && i < s.size(); ++c) i += charLength(s, i);
  return i;
}

}  // namespace

std::string speechText(std::string_view utf8) {
  std::string gbk = text::utf8ToGbk(utf8);
  return text::gbkToUtf8(text::normaliseLines(rules::getmarkstr(text::normaliseLines(gbk))));
}

std::string chapterSpeechText(const fs::AppPaths& paths, library::Id bookId, library::Id zhangjieId) {
  return speechText(library::readChapterText(paths, bookId, zhangjieId));
}

std::string localFileSpeechText(const std::filesystem::path& file) {
  return speechText(text::gbkToUtf8(text::readtxt(file)));
}

std::size_t getlenxx(std::string_view utf8, std::size_t position) {
  std::size_t offset = 0;
  std::size_t i = 0;
  for (std::size_t c = 0; c < position && i < utf8.size(); ++c) {
    std::size_t n = charLength(utf8, i);
    // For "a中b" and position 3: 1 + 2 + 1 = 4, though the UTF-8 bytes number 5.
    offset += n == 1 ? 1 : 2;
    i += n;
  }
  return offset;
}

std::string_view utf8Slice(std::string_view utf8, std::size_t position, std::size_t length) {
  std::size_t from = byteOffset(utf8, position);
  std::string_view rest = utf8.substr(from);
  // The length is counted in characters of the rest, then turned into its byte count.
  return rest.substr(0, byteOffset(rest, length));
}

}  // namespace tml::speech
