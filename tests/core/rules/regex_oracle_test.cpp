// Random ECMAScript-3 patterns over random subjects, run through pregplace and
// matchAll and through node's RegExp with flags "gi"; the results must agree.
//
// The generator leaves out the corners where the dialect knowingly differs
// from ECMAScript: capture groups inside a repeated group, quantified groups
// that can match the empty string, non-ASCII spaces under \s, CR under ".",
// and escapes that only PCRE knows.
//
// By default a fixed list of seeds runs. TML_REGEX_SWEEP=N runs N fresh seeds
// instead; TML_REGEX_SEEDS=a,b,... replays the seeds a sweep reported.

#include "rules/rule_expr.h"
#include "support/oracle.h"
#include "text/codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tml::rules {
namespace {

class PatternGenerator {
 public:
  explicit PatternGenerator(std::uint64_t seed) : m_rng(seed) {}

  std::string pattern() {
    m_groups = 0;
    m_closed.clear();
    return alternation(0, false).text;
  }

  std::string subject() {
    static const char* const kChars[] = {"a",  "b",  "c",  "A",  "B",  "C",  "x",  "1", "2", "0",
                                         " ",  "\t", "\n", "-",  ",",  ".",  "(",  "?", "_", "$",
                                         "一", "二", "好", "章", "你", "，", "。", "“", "”", "《"};
    std::string out;
    for (std::uint32_t n = below(20); n > 0; --n) out += pick(kChars);
    return out;
  }

 private:
  struct Piece {
    std::string text;
    bool nullable = false;  // can match the empty string
  };

  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(m_rng() % n); }
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  template <std::size_t N>
  const char* pick(const char* const (&options)[N]) {
    return options[below(N)];
  }

  Piece alternation(int depth, bool repeated) {
    Piece out = sequence(depth, repeated);
    for (std::uint32_t n = chance(25) ? 1 + below(2) : 0; n > 0; --n) {
      Piece next = sequence(depth, repeated);
      out.text += "|" + next.text;
      out.nullable = out.nullable || next.nullable;
    }
    return out;
  }

  Piece sequence(int depth, bool repeated) {
    Piece out{"", true};
    for (std::uint32_t n = chance(5) ? 0 : 1 + below(4); n > 0; --n) {
      Piece next = term(depth, repeated);
      out.text += next.text;
      out.nullable = out.nullable && next.nullable;
    }
    return out;
  }

  Piece term(int depth, bool repeated) {
    const std::uint32_t kind = below(100);
    if (kind < 8) return {pick({"^", "$", "\\b", "\\B"}), true};
    if (kind < 14 && depth < 3) {
      // A lookahead is never quantified; its captures are ordinary captures.
      Piece inner = alternation(depth + 1, repeated);
      return {std::string(chance(50) ? "(?=" : "(?!") + inner.text + ")", true};
    }
    if (kind < 18 && !m_closed.empty()) {
      // Wrapped, so that a digit after it cannot extend the group number.
      return {"(?:\\" + std::to_string(m_closed[below(static_cast<std::uint32_t>(m_closed.size()))]) + ")",
              true};
    }
    if (kind < 32 && depth < 3) {
      const bool quantified = chance(40);
      if (quantified || repeated || chance(40)) {
        Piece inner = alternation(depth + 1, repeated || quantified);
        Piece group{"(?:" + inner.text + ")", inner.nullable};
        if (quantified && !inner.nullable) return quantify(group);
        return group;
      }
      const int number = ++m_groups;
      Piece inner = alternation(depth + 1, repeated);
      m_closed.push_back(number);
      return {"(" + inner.text + ")", inner.nullable};
    }
    Piece atom{this->atom(), false};
    return chance(35) ? quantify(atom) : atom;
  }

  Piece quantify(Piece piece) {
    struct Quantifier {
      const char* text;
      bool optional;
    };
    static const Quantifier kQuantifiers[] = {{"*", true},     {"+", false},    {"?", true},
                                              {"{2}", false},  {"{1,}", false}, {"{0,2}", true},
                                              {"{1,3}", false}};
    const Quantifier& q = kQuantifiers[below(std::size(kQuantifiers))];
    piece.text += q.text;
    if (chance(40)) piece.text += "?";
    piece.nullable = piece.nullable || q.optional;
    return piece;
  }

  std::string atom() {
    static const char* const kLiterals[] = {"a",   "b",   "c",       "A",       "B",     "x",   "1",   "2",
                                            " ",   "-",   ",",       "_",       "一",    "好",  "章",  "你",
                                            "，",  "。",  "“",       "\\.",     "\\(",   "\\?", "\\$", "\\-",
                                            "\\/", "\\*", "\\u4E00", "\\u597d", "\\x41", "\\t", "\\n"};
    static const char* const kEscapes[] = {"\\d", "\\D", "\\w", "\\W", "\\s", "\\S", "."};
    const std::uint32_t kind = below(10);
    if (kind < 5) return pick(kLiterals);
    if (kind < 7) return pick(kEscapes);
    return characterClass();
  }

  std::string characterClass() {
    static const char* const kMembers[] = {
        "a",   "b",   "C",   "1",   " ",   ",",   ".",     "$",     "一",
        "好",  "章",  "，",  "。",  "\\-", "\\]", "\\d",   "\\D",   "\\w",
        "\\W", "\\s", "\\S", "a-c", "B-D", "0-5", "一-十", "你-好", "\\u4E00-\\u9FA5",
        "_",   "?"};
    std::string out = chance(40) ? "[^" : "[";
    for (std::uint32_t n = 1 + below(4); n > 0; --n) out += pick(kMembers);
    return out + "]";
  }

  std::mt19937_64 m_rng;
  int m_groups = 0;
  std::vector<int> m_closed;
};

constexpr int kSubjectsPerPattern = 4;
constexpr std::string_view kReplacement = "<章>";

struct Case {
  std::uint64_t seed;
  std::string pattern;
  std::string subject;
};

// "x" first, so that an empty text is still a field of the line.
std::string hex(std::string_view bytes) { return "x" + test::hexBytes(bytes); }

// The dialect's answer in the form the node script writes.
std::string ours(const Case& c) {
  const std::string text = text::utf8ToGbk(c.subject);
  const std::string pattern = text::utf8ToGbk(c.pattern);
  auto matches = matchAll(text, pattern);
  if (!matches) return "err";
  RuleContext context;
  std::string line =
      "ok " + hex(text::gbkToUtf8(pregplace(context, text, pattern, text::utf8ToGbk(kReplacement))));
  for (const RuleMatch& m : *matches) {
    line += " " + hex(text::gbkToUtf8(m.value));
    for (const std::string& g : m.groups) line += "," + hex(text::gbkToUtf8(g));
  }
  return line;
}

// ECMAScript's answers, all cases in one node process.
std::vector<std::string> theirs(const std::vector<Case>& cases) {
  std::vector<std::string> lines;
  lines.reserve(cases.size());
  for (const Case& c : cases)
    lines.push_back(hex(c.pattern) + ' ' + hex(c.subject) + ' ' + hex(kReplacement));
  return test::runOracle(TML_NODE_EXECUTABLE,
                         std::string(TML_SOURCE_DIR) + "/tests/core/rules/regex_oracle.js", lines)
      .value_or(std::vector<std::string>{});
}

std::vector<std::uint64_t> seedsToRun() {
  if (const char* replay = std::getenv("TML_REGEX_SEEDS")) {
    std::vector<std::uint64_t> seeds;
    std::stringstream list(replay);
    for (std::string item; std::getline(list, item, ',');)
      if (!item.empty()) seeds.push_back(std::stoull(item));
    return seeds;
  }
  std::vector<std::uint64_t> seeds;
  if (const char* sweep = std::getenv("TML_REGEX_SWEEP")) {
    std::random_device device;
    const std::uint64_t base = (std::uint64_t{device()} << 32) | device();
    for (std::uint64_t i = 0, n = std::stoull(sweep); i < n; ++i) seeds.push_back(base + i);
    return seeds;
  }
  for (std::uint64_t seed = 1; seed <= 600; ++seed) seeds.push_back(seed);
  return seeds;
}

TEST(RegexOracle, AgreesWithEcmaScriptOnRandomPatterns) {
  const std::vector<std::uint64_t> seeds = seedsToRun();
  constexpr std::size_t kBatch = 2000;  // patterns per node process
  std::size_t ran = 0;
  std::vector<std::uint64_t> differing;
  for (std::size_t first = 0; first < seeds.size(); first += kBatch) {
    std::vector<Case> cases;
    for (std::size_t i = first; i < seeds.size() && i < first + kBatch; ++i) {
      PatternGenerator generator(seeds[i]);
      const std::string pattern = generator.pattern();
      for (int k = 0; k < kSubjectsPerPattern; ++k) cases.push_back({seeds[i], pattern, generator.subject()});
    }
    const std::vector<std::string> expected = theirs(cases);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      if (i % kSubjectsPerPattern == 0) ++ran;
      const std::string got = ours(c);
      if (got == expected[i]) continue;
      if (differing.empty() || differing.back() != c.seed) differing.push_back(c.seed);
      if (differing.size() <= 20) {
        ADD_FAILURE() << "seed " << c.seed << "\n  pattern " << c.pattern << "\n  subject " << hex(c.subject)
                      << "\n  ours    " << got << "\n  node    " << expected[i];
      }
    }
  }
  std::string list;
  for (std::uint64_t seed : differing) list += (list.empty() ? "" : ",") + std::to_string(seed);
  std::cout << ran << " patterns, " << differing.size() << " differing"
            << (list.empty() ? "" : ": TML_REGEX_SEEDS=") << list << "\n";
  EXPECT_TRUE(differing.empty());
}

}  // namespace
}  // namespace tml::rules
