#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "rules/char_code.h"
#include "rules/gbk_text.h"
#include "rules/pattern_replace.h"
#include "rules/rule_expr.h"
#include "text/codec.h"

namespace tml::rules {
namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Rules whose result doubles per match or per line: the operation that would
// pass the size limit leaves its text as it was, and the caller learns that
// the rule gave up.
TEST(RuleLimits, GrowingResultsGiveUpInsteadOfExhaustingMemory) {
  struct Case {
    const char* name;
    std::string text;
    std::string program;
  };
  const Case cases[] = {
      {"value inside its own replacement", repeat("a", 40), "{{3}}a{{t}}$aa"},
      {"tag doubled per match", repeat("x<br>", 40), "{{3}}(<br>){{t}}$1$1"},
      {"template filled from a long group", repeat("y", 1 << 18), "{{3}}(y+){{t}}" + repeat("$1", 80)},
      {"literal replacement", repeat("z", 1 << 18), "{{3}}z{{t}}0123456789"},
  };
  for (const Case& c : cases) {
    RuleContext context;
    EXPECT_EQ(guizstr(context, c.text, c.program), c.text) << c.name;
    EXPECT_EQ(context.outcome, RuleOutcome::LimitHit) << c.name;
  }

  // Each line of a plain-replace program doubles the text until the next one
  // would pass the limit of the program's text (64 KiB for a short text);
  // the lines after that give up one by one.
  RuleContext context;
  std::string program;
  for (int i = 0; i < 40; ++i) program += "{{2}}a{{t}}aa\r\n";
  const std::string out = guizstr(context, repeat("a", 40), program);
  EXPECT_EQ(out, repeat("a", 40 << 10));
  EXPECT_EQ(context.outcome, RuleOutcome::LimitHit);
  EXPECT_EQ(maxResultSize(1 << 20), std::size_t{8} << 20);
  EXPECT_EQ(maxResultSize(std::size_t{100} << 20), std::size_t{64} << 20);
}

TEST(RuleLimits, OperationsWithinTheLimitsAreComplete) {
  RuleContext context;
  // 40 matches of one tag: each step puts another line break after every copy.
  const std::string out = guizstr(context, repeat("x<br>", 40), "{{3}}(<br>){{t}}$1#13#10");
  EXPECT_EQ(out, repeat("x<br>" + repeat("\r\n", 40), 40));
  // A short text may grow past 8 times its size while it stays small.
  EXPECT_EQ(guizstr(context, "ab", "{{3}}(b){{t}}" + repeat("$1", 100)), "a" + repeat("b", 100));
  EXPECT_EQ(context.outcome, RuleOutcome::Complete);
}

// Searches give up on counts, not on the clock, so a rule that does a large
// but sane amount of work completes on a busy machine as on an idle one, and
// hostile ones report that they gave up.
TEST(RuleLimits, SearchesReportGivingUp) {
  std::string page = "<html><body>";
  for (int i = 0; page.size() < (std::size_t{9} << 19); ++i)
    page += "<p>\xA1\xA1\xA1\xA1\xB5\xDA" + std::to_string(i) +
            "\xB6\xCE\xA3\xAC\xCC\xEC\xC9\xAB\xD2\xD1\xCD\xED</p>";
  page += "</body></html>";
  RuleContext context;
  const std::string stripped = guizstr(context, page, "{{3}}<p>([^<]*)</p>{{t}}");
  EXPECT_EQ(stripped, "<html><body></body></html>");
  EXPECT_EQ(context.outcome, RuleOutcome::Complete);

  const std::string as(1 << 20, 'a');
  for (const char* program :
       {"{{3}}(a|aa)+${{t}}X", "{{3}}[a-z]+\\d{{t}}$1", "{{3}}((?:.|\\n)*?)</div>{{t}}"}) {
    RuleContext hostile;
    EXPECT_EQ(guizstr(hostile, as + "!", program), as + "!") << program;
    EXPECT_EQ(hostile.outcome, RuleOutcome::LimitHit) << program;
  }

  // An invalid expression is no limit: the rule says what happens then.
  RuleContext invalid;
  EXPECT_EQ(guizstr(invalid, "abc", "{{3}}a)({{t}}$1"), "abc");
  EXPECT_EQ(invalid.outcome, RuleOutcome::Complete);
}

TEST(RuleLimits, StopFlagEndsRuleWork) {
  std::atomic<bool> stop{true};
  RuleContext context;
  context.stop = &stop;
  std::string page;
  for (int i = 0; i < 20000; ++i)
    page += "<a href=\"" + std::to_string(i) + ".html\">c" + std::to_string(i) + "</a>";
  EXPECT_EQ(pregplace(context, page, "<a href=\"(\\d+)\\.html\">(.*?)</a>", "$2"), page);
  EXPECT_EQ(context.outcome, RuleOutcome::Stopped);

  // The step-by-step replacement checks the flag between steps too.
  std::vector<ValueStep> steps(3, ValueStep{"a", "b"});
  EXPECT_EQ(replaceValuesStepwise(context, "aaa", steps, kMaxResultBytes).status, StepsStatus::Stopped);
}

// The one-pass replacement must give what replacing step by step gives.
// Random texts and rules over a few tags, letters and Chinese characters
// make values that occur inside each other, inside replacements and across
// the edges of replacements; the reference decides.
TEST(PatternReplace, OnePassEqualsStepByStep) {
  const std::vector<std::string> pieces = {"<br>", "<p>", "</p>",     "<b>",      "a", "b",     "x",
                                           "<",    ">",   "\xD6\xD0", "\xCE\xC4", " ", "<br/>", "\xA1\xA1"};
  const std::vector<std::string> patterns = {
      "(<br\\s*/?>)", "<p>([^<]*)</p>", "<p>(.*?)</p>", "(<[^>]*>)", "(a+)", "<(\\w)>", "(a)|(b)", "(\\w)<",
      "(.)",          "b(<)?",          "<b>(.)",       "([^<]+)",   "x",
  };
  const std::vector<std::string> templatePieces = {"$1", "$2", "#13#10", "<",        ">",
                                                   "a",  "x",  "<br>",   "\xD6\xD0", "$"};
  std::mt19937 rng(20261215);
  auto pick = [&](const auto& v) { return v[rng() % v.size()]; };
  int onePass = 0;
  int limited = 0;
  for (int round = 0; round < 6000; ++round) {
    std::string text;
    for (int n = static_cast<int>(rng() % 24); n > 0; --n) text += pick(pieces);
    std::string templ = "$1";
    for (int n = static_cast<int>(rng() % 4); n > 0; --n)
      templ.insert(rng() % (templ.size() + 1), pick(templatePieces));
    templ = hcs(templ);
    const std::string pattern = pick(patterns);

    RuleContext context;
    auto matches = matchAll(text, pattern);
    ASSERT_TRUE(matches) << pattern;
    std::vector<ValueStep> steps;
    for (const RuleMatch& m : *matches) steps.push_back({m.value, regsp(context, templ, m)});
    // A small limit lets growing rules reach it, which both forms must see alike.
    const std::size_t maxSize = 200;
    const StepsResult reference = replaceValuesStepwise(context, text, steps, maxSize);
    const StepsResult fast = replaceValuesInOnePass(text, steps, maxSize);
    if (fast.status == StepsStatus::Unproven) continue;
    ++onePass;
    ASSERT_EQ(fast.status, reference.status)
        << "text " << text << " pattern " << pattern << " template " << templ;
    EXPECT_EQ(fast.text, reference.text)
        << "text " << text << " pattern " << pattern << " template " << templ;
    if (reference.status == StepsStatus::LimitHit) ++limited;

    // pregplace itself gives the reference result too.
    if (reference.status == StepsStatus::Done) {
      EXPECT_EQ(pregplace(context, text, pattern, templ), reference.text);
    }
  }
  // Most rules of this kind take the one-pass form, and some reach the limit.
  EXPECT_GT(onePass, 2000);
  EXPECT_GT(limited, 0);
}

// Step lists not made by an expression: values that overlap, contain each
// other or straddle, replacements that hold values, shrink or vanish.
TEST(PatternReplace, OnePassEqualsStepByStepForArbitrarySteps) {
  const std::vector<std::string> alphabet = {"<", "<", "a", "b", ">", "\xD6\xD0", "\n"};
  std::mt19937 rng(7);
  auto word = [&](int maxLength) {
    std::string s;
    for (int n = static_cast<int>(rng() % maxLength); n > 0; --n) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  int onePass = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = word(30);
    std::vector<std::string> values;
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) values.push_back("<" + word(4));
    std::vector<ValueStep> steps;
    for (int n = static_cast<int>(rng() % 6); n > 0; --n) {
      const std::string& v = values[rng() % values.size()];
      std::string r = rng() % 3 == 0 ? word(3) + v + word(3) : word(5);
      steps.push_back({v, r});
    }
    RuleContext context;
    const StepsResult reference = replaceValuesStepwise(context, text, steps, 64);
    const StepsResult fast = replaceValuesInOnePass(text, steps, 64);
    if (fast.status == StepsStatus::Unproven) continue;
    ++onePass;
    ASSERT_EQ(fast.status, reference.status);
    EXPECT_EQ(fast.text, reference.text) << text;
  }
  EXPECT_GT(onePass, 2000);
}

TEST(PatternReplace, CommonRulesTakeTheOnePassForm) {
  std::string page;
  for (int i = 0; i < 300; ++i) {
    page +=
        "<dd><a href=\"" + std::to_string(i) + ".html\">\xB5\xDA" + std::to_string(i) + "\xD5\xC2</a></dd>";
    if (i % 30 == 0) page += "<br />";
  }
  page += "<p>\xA1\xA1\xA1\xA1\xD6\xD0</p><p></p><p></p><br><BR>";
  struct Case {
    const char* pattern;
    const char* templ;
  };
  const Case cases[] = {
      {"<a href=\"(\\d+)\\.html\">(.*?)</a>", "[$1]$2\r\n"},
      {"(<br\\s*/?>)", "$1\r\n"},
      {"<p>([^<]*)</p>", "$1\r\n"},
  };
  for (const Case& c : cases) {
    RuleContext context;
    auto matches = matchAll(page, c.pattern);
    ASSERT_TRUE(matches && !matches->empty());
    std::vector<ValueStep> steps;
    for (const RuleMatch& m : *matches) steps.push_back({m.value, regsp(context, c.templ, m)});
    const StepsResult fast = replaceValuesInOnePass(page, steps, kMaxResultBytes);
    ASSERT_EQ(fast.status, StepsStatus::Done) << c.pattern;
    EXPECT_EQ(fast.text, replaceValuesStepwise(context, page, steps, kMaxResultBytes).text) << c.pattern;
  }
}

// Character references decode as they always did, one reference after
// another, each replacing every copy of itself in the text as it has become
// (so "&#38;" can complete a later reference): the one-pass form must give
// exactly that, on pages made of references, their pieces and plain text.
TEST(PatternReplace, ReferencesDecodeAsOneReplacementPerReference) {
  const auto stepByStep = [](std::string text) {
    gbkReplaceAll(text, "&ldquo;", "\xA1\xB0");
    gbkReplaceAll(text, "&rdquo;", "\xA1\xB1");
    auto matches = matchAll(text, "&#([^&]{1,5});");
    if (matches) {
      for (const RuleMatch& m : *matches) {
        auto decoded = fromCharCode(text::gbkToUtf8(m.groups.at(0)));
        if (decoded) gbkReplaceAll(text, m.value, text::utf8ToGbk(*decoded));
      }
    }
    return text;
  };
  const char* const pieces[] = {"&#65;",   "&#38;", "&#20320;", "&#x41;", "&#0101;", "&#65,66;",
                                "&",       "#",     "65;",      "&#",     ";",       "&ldquo;",
                                "&rdquo;", "ab",    "\xC4\xE3", "&#59;",  "&#35;",   "&#55357;"};
  std::mt19937 rng(1215);
  int decodedSome = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string page;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) page += pieces[rng() % std::size(pieces)];
    const std::string expected = stepByStep(page);
    ASSERT_EQ(sun(page), expected) << page;
    decodedSome += expected != page;
  }
  EXPECT_GT(decodedSome, 1000);

  // A reference decoding to "&" takes the step-by-step form, which a stop
  // interrupts: the text stays as it was and the caller learns why.
  std::atomic<bool> stop{true};
  RuleContext context;
  context.stop = &stop;
  const std::string page = repeat("&#38;&#20320;", 2000);
  EXPECT_TRUE(sun(context, page) == page);
  EXPECT_EQ(context.outcome, RuleOutcome::Stopped);
}

// 20,000 line breaks under a rule that keeps each tag in front of a new line
// break: every match puts one more line break after every copy of its tag,
// 800 MB in all. The one-pass form sees that at once.
TEST(PatternReplace, QuadraticResultGivesUpAtTheLimit) {
  const std::string page = repeat("\xD6\xD0\xCE\xC4<br>", 20000);
  RuleContext context;
  EXPECT_EQ(guizstr(context, page, "{{3}}(<br\\s*/?>){{t}}$1#13#10"), page);
  EXPECT_EQ(context.outcome, RuleOutcome::LimitHit);
}

}  // namespace
}  // namespace tml::rules
