#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_context.h"

namespace tml::rules {

// Limits of one operation. A rule that doubles its text per match or per line
// would otherwise grow a page to gigabytes; an operation that would pass them
// gives up and leaves its text as it was.
inline constexpr std::size_t kMaxResultBytes = std::size_t{64} << 20;
inline constexpr std::size_t kResultGrowth = 8;
// Small texts may grow more than kResultGrowth times (a template filled from
// a short match), up to this size.
inline constexpr std::size_t kSmallResultBytes = std::size_t{64} << 10;
// Bytes that the step-by-step replacement of one operation may scan and write.
inline constexpr std::uint64_t kReplaceWorkBytes = std::uint64_t{1} << 30;

// The largest result an operation on a text of inputSize bytes may give.
std::size_t maxResultSize(std::size_t inputSize);

// One match of the "$" form of pattern replacement, GBK: every occurrence of
// value is to be replaced by replacement (the template filled from the match).
struct ValueStep {
  std::string value;
  std::string replacement;
};

enum class StepsStatus {
  Done,
  // The result would pass maxResultSize, or the work its budget.
  LimitHit,
  Stopped,
  // replaceValuesInOnePass only: the steps may interact, so one pass could
  // differ from replacing step by step.
  Unproven,
};

struct StepsResult {
  StepsStatus status = StepsStatus::Done;
  std::string text;  // Done only
};

// The definition: for each step in order, every occurrence of its value in the
// text as it has become is replaced (gbkReplaceAll). Each step scans the whole
// text, so this is slow for many matches on a large page; it stays as the
// reference for the one-pass form. Checks the context's stop flag per step.
// LimitHit when a step's result would be longer than maxSize.
StepsResult replaceValuesStepwise(const RuleContext& context, std::string_view text,
                                  const std::vector<ValueStep>& steps, std::size_t maxSize);

// The same result in one pass over the text, when the values and replacements
// allow proving that no step can create or break an occurrence of another
// step's value; Unproven otherwise. Values that occur inside their own
// replacement (a tag kept in front of a line break) are followed through
// their own steps.
StepsResult replaceValuesInOnePass(std::string_view text, const std::vector<ValueStep>& steps,
                                   std::size_t maxSize);

// The one-pass form where it is proven, else the step-by-step one.
StepsResult replaceValues(const RuleContext& context, std::string_view text,
                          const std::vector<ValueStep>& steps, std::size_t maxSize);

}  // namespace tml::rules
