#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::rules {

// One match of a regular expression: its byte range in the subject, its whole
// text and its capture groups 1..n (groups[k - 1] is group k; a group that took
// part in no match is empty).
struct RegexMatch {
  std::size_t offset = 0;
  std::string value;
  std::vector<std::string> groups;
};

struct CompiledRegex;

// The one regular-expression dialect of the system: ECMAScript-3 meaning,
// case-insensitive, not multi-line, over UTF-8 text. "." matches CR but not LF,
// "$" matches only at the very end, \s \w \d \b are ASCII-only.
//
// Matching is bounded: a pattern that backtracks too much at one position, or
// a whole search that does too much work for the length of its subject, gives
// up (nullopt). The bounds are counts, so a search gives up or not alike on an
// idle and on a busy machine; a deadline of seconds is only a last resort. A
// search also gives up once its stop flag is set. Bytes that the GBK codec kept
// as escapes (U+DC80..U+DCFF), and any byte that is not part of well-formed
// UTF-8, read as one ordinary character each (U+FFFD), so a stray byte on a
// page does not stop ".*?"; offsets, match values and groups are those of the
// text as it was given.
class Regex {
 public:
  // Compiled patterns are cached per thread, so compiling the same pattern
  // again is a lookup. nullopt for a pattern the dialect does not accept.
  static std::optional<Regex> compile(std::string_view pattern);

  // The number of capture groups of the pattern.
  std::size_t groupCount() const;

  // All non-overlapping matches from left to right, at most maxMatches. After
  // an empty match the search goes on one character further, as ECMAScript's
  // global matching does. nullopt when matching gave up.
  std::optional<std::vector<RegexMatch>> findAll(std::string_view utf8,
                                                 std::size_t maxMatches = static_cast<std::size_t>(-1),
                                                 const std::atomic<bool>* stop = nullptr) const;

  // The first match, an empty optional inside when there is none; the outer
  // optional is empty when matching gave up.
  std::optional<std::optional<RegexMatch>> findFirst(std::string_view utf8,
                                                     const std::atomic<bool>* stop = nullptr) const;

 private:
  explicit Regex(std::shared_ptr<const CompiledRegex> compiled) : m_compiled(std::move(compiled)) {}
  std::shared_ptr<const CompiledRegex> m_compiled;
};

}  // namespace tml::rules
