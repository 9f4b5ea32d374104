#include "rules/gbk_text.h"

#include <algorithm>

namespace tml::rules {

namespace {

bool isLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool isTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE); }
bool isFourByteDigit(unsigned char c) { return c >= 0x30 && c <= 0x39; }

}  // namespace

// Neither a trail byte nor a digit of the four-byte form. Needles that begin
// with one need no walk to prove they are aligned.
bool gbkAlwaysStartsCharacter(unsigned char c) { return c < 0x30 || (c >= 0x3A && c <= 0x3F); }

std::size_t gbkCharLength(std::string_view text, std::size_t pos) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (pos >= text.size() || !isLead(at(pos)) || pos + 1 >= text.size()) return 1;
  if (isTrail(at(pos + 1))) return 2;
  if (isFourByteDigit(at(pos + 1)) && pos + 3 < text.size() && isLead(at(pos + 2)) &&
      isFourByteDigit(at(pos + 3)))
    return 4;
  return 1;
}

std::size_t gbkFind(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.empty()) return std::string_view::npos;
  if (gbkAlwaysStartsCharacter(static_cast<unsigned char>(needle.front()))) return text.find(needle, from);
  std::size_t boundary = from;
  while (true) {
    std::size_t candidate = text.find(needle, boundary);
    if (candidate == std::string_view::npos) return candidate;
    while (boundary < candidate) boundary += gbkCharLength(text, boundary);
    if (boundary == candidate) return candidate;
  }
}

bool gbkReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  return gbkReplaceAllWithin(text, from, to, std::string::npos) == ReplaceResult::Replaced;
}

ReplaceResult gbkReplaceAllWithin(std::string& text, std::string_view from, std::string_view to,
                                  std::size_t maxSize) {
  std::size_t hit = gbkFind(text, from);
  if (hit == std::string::npos) return ReplaceResult::Unchanged;
  std::string out;
  out.reserve(std::min(text.size(), maxSize));
  std::size_t done = 0;
  const bool grows = to.size() > from.size();
  while (hit != std::string::npos) {
    // The result so far plus the rest of the text as it is: it only grows from
    // hit to hit, so the first time it passes the limit the result would too.
    if (grows && out.size() + (hit - done) + to.size() + (text.size() - hit - from.size()) > maxSize)
      return ReplaceResult::TooLarge;
    out.append(text, done, hit - done);
    out.append(to);
    done = hit + from.size();
    hit = gbkFind(text, from, done);
  }
  out.append(text, done, std::string::npos);
  text = std::move(out);
  return ReplaceResult::Replaced;
}

std::string gbkReplaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  gbkReplaceAll(out, from, to);
  return out;
}

std::string cut(std::string_view text, std::string_view a, std::string_view b) {
  std::size_t start = gbkFind(text, a);
  if (start != std::string_view::npos) text.remove_prefix(start);
  std::size_t end = gbkFind(text, b);
  if (end != std::string_view::npos) text = text.substr(0, end + b.size());
  return std::string(text);
}

}  // namespace tml::rules
