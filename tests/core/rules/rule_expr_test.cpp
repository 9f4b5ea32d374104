/*
 * Tests the rule functions that run page-scraping programs over GBK text. guizstr runs a program
 * line by line, each line shaped "{{n}}A{{t}}B" and applied to the previous line's output. In
 * these cases 1 cuts from marker A through marker B, 2 replaces plain text, 3 replaces expression
 * matches with a filled template, and 0 converts between UTF-8 and GBK. Each case gets a fresh
 * RuleContext, whose webpath is substituted for "[webpath]". The later tests cover getps, regsp,
 * sun's decoding of character references, and small text and address helpers.
 */
#include "rules/rule_expr.h"

#include "text/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace tml::rules {
namespace {

// GBK bytes of the characters the cases use.
#define NI "\xC4\xE3"     // 你
#define HAO "\xBA\xC3"    // 好
#define ZHONG "\xD6\xD0"  // 中
#define WEN "\xCE\xC4"    // 文
#define LQ "\xA1\xB0"     // “
#define RQ "\xA1\xB1"     // ”

// name only labels a failing case; text is the input page and expected is guizstr's result for
// program.
struct ProgramCase {
  const char* name;
  std::string text;
  std::string program;
  std::string expected;
};

// A new RuleContext per case keeps one case's state, such as its outcome, out of the next. webpath
// applies to every case of the call.
void runPrograms(const std::vector<ProgramCase>& cases, const std::string& webpath = {}) {
  for (const ProgramCase& c : cases) {
    RuleContext context;
    context.webpath = webpath;
    EXPECT_EQ(guizstr(context, c.text, c.program), c.expected) << c.name;
  }
}

// The cut keeps both markers, and each later line works on the text the line before produced.
// "#13#10" in B becomes CR LF, so the second line puts a line break where each "<br>" was. In the
// last case, conversion 2 turns a UTF-8 page into GBK.
TEST(Guizstr, WorkedExamples) {
  const std::string page = "<p>x</p><div id=c>Hello<br>World</div><p>y</p>";
  runPrograms({
      {"cut", page, "{{1}}<div id=c>{{t}}</div>", "<div id=c>Hello<br>World</div>"},
      {"cut, replace", page, "{{1}}<div id=c>{{t}}</div>\r\n{{2}}<br>{{t}}#13#10",
       "<div id=c>Hello\r\nWorld</div>"},
      {"cut, replace, strip tags", page,
       "{{1}}<div id=c>{{t}}</div>\r\n{{2}}<br>{{t}}#13#10\r\n{{3}}<[^>]+>{{t}}", "Hello\r\nWorld"},
      {"pattern replace with groups", "<a href='12.html'>Chapter 1</a><a href='13.html'>Chapter 2</a>",
       "{{3}}<a href='(\\d+)\\.html'>(.*?)</a>{{t}}[$2]", "[Chapter 1][Chapter 2]"},
      {"UTF-8 page to GBK", "\xE4\xBD\xA0\xE5\xA5\xBD", "{{0}}2{{t}}", NI HAO},
  });
}

// A line counts only when its operator is written exactly as a known digit and it holds a {{t}}.
// Only the first {{t}} splits the line, so a later one stays literal in B.
TEST(Guizstr, ProgramLinesAndOperators) {
  runPrograms(
      {
          {"empty program", "abc", "", "abc"},
          {"lines without {{t}}", "abc", "{{2}}a\r\n{{1}}b{{x}}c\r\nplain", "abc"},
          {"LF, CR and CR LF all split lines", "abc", "{{2}}a{{t}}1\n{{2}}b{{t}}2\r{{2}}c{{t}}3\r\n\r\n",
           "123"},
          {"text before the first {{ is ignored", "abc", "note {{2}}b{{t}}X", "aXc"},
          {"{{T}} in any case", "aa", "{{2}}a{{T}}b", "bb"},
          {"second {{t}} belongs to B", "a", "{{2}}a{{t}}b{{t}}c", "b{{t}}c"},
          {"operator with a space", "aa", "{{ 2}}a{{t}}b", "aa"},
          {"operator with a leading zero", "aa", "{{02}}a{{t}}b", "aa"},
          {"unknown operator", "aa", "{{9}}a{{t}}b", "aa"},
          {"unknown conversion", "aa", "{{0}}5{{t}}", "aa"},
          {"hcs in both operands", "a#b", "{{2}}#{{t}}#13#10", "a\r\nb"},
          {"hcs makes line breaks to cut at", "x\ny\nz", "{{1}}y{{t}}#10", "y\n"},
          {"[webpath] in operands", "http://p.q/b/9.html", "{{2}}[webpath]{{t}}", "9.html"},
      },
      "http://p.q/b/");
}

// Programs are kept parsed per thread: many programs in turn, each run again
// after the others, give their own results (not another program's, not one
// forgotten midway).
TEST(Guizstr, ManyProgramsInTurn) {
  // Worked example for k = 7: "a-b" becomes "7-b", then "7+b". The second round reruns each
  // program after 99 others.
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < 100; ++k) {
      RuleContext context;
      const std::string n = std::to_string(k);
      EXPECT_EQ(guizstr(context, "a-b", "{{2}}a{{t}}" + n + "\r\n{{2}}-{{t}}+"), n + "+b") << k;
    }
  }
}

// The end marker is sought from the start marker's own position, so "<" is found at offset 1
// inside "<b>" and the cut is just "<". A missing or empty start marker cuts from offset 0, and a
// missing end marker runs to the end of the text. Replacement goes left to right without
// rescanning inserted text: "aaa" with a→aa gives six a's.
TEST(Guizstr, CutAndReplaceEdges) {
  runPrograms({
      {"start marker missing", "a</div>b</div>", "{{1}}<x>{{t}}</div>", "a</div>"},
      {"empty start marker", "a</div>b</div>", "{{1}}{{t}}</div>", "a</div>"},
      {"end marker sought from the start marker", "x<b>y</b>", "{{1}}<b>{{t}}<", "<"},
      {"end marker missing", "x<b>y", "{{1}}<b>{{t}}</b>", "<b>y"},
      {"both missing", "abc", "{{1}}X{{t}}Y", "abc"},
      {"replace every occurrence, no rescan", "aaa", "{{2}}a{{t}}aa", "aaaaaa"},
      {"replace non-overlapping from the left", "aaaa", "{{2}}aa{{t}}b", "bb"},
      {"replace is case-sensitive", "aA", "{{2}}a{{t}}b", "bA"},
      {"empty search text replaces nothing", "abc", "{{2}}{{t}}x", "abc"},
      {"replace by nothing", "a<br>b", "{{2}}<br>{{t}}", "ab"},
  });
}

// The plain search steps over whole GBK characters, so a lead byte carries its trail byte with it.
// In 81 30 81 30 the 0x30 bytes are inside the character and are not matched, but the final '0'
// is.
TEST(Guizstr, PlainTextNeverMatchesInsideADoubleByteCharacter) {
  runPrograms({
      // D0 CE straddles 中 (D6 D0) and 文 (CE C4).
      {"straddling pair", ZHONG WEN, "{{2}}\xD0\xCE{{t}}X", ZHONG WEN},
      {"whole character", ZHONG WEN ZHONG, "{{2}}" ZHONG "{{t}}X", "X" WEN "X"},
      // 0x40 is '@' and also the trail byte of 81 40.
      {"ASCII trail byte", "\x81\x40@", "{{2}}@{{t}}#", "\x81\x40#"},
      {"cut at an ASCII trail byte",
       "\x81\x40"
       "a@b",
       "{{1}}@{{t}}", "@b"},
      {"four-byte character",
       "\x81\x30\x81\x30"
       "0",
       "{{2}}0{{t}}X", "\x81\x30\x81\x30X"},
      {"escape sequence start", NI "&nbsp;" HAO, "{{2}}&nbsp;{{t}} ", NI " " HAO},
  });
}

// Every match becomes a step that replaces all copies of its value in the text as it stands, in
// match order. A "." or "(.)" takes one two-byte GBK character.
TEST(Guizstr, PatternReplace) {
  runPrograms({
      {"literal replacement", "a1b22", "{{3}}\\d{{t}}X", "aXbXX"},
      {"each match filled separately", "<a><b>", "{{3}}<(\\w)>{{t}}$1", "ab"},
      {"case-insensitive", "<BR>a<br>", "{{3}}<br>{{t}}|", "|a|"},
      {"no match", "abc", "{{3}}\\d{{t}}X", "abc"},
      {"invalid expression keeps the text", "abc", "{{3}}({{t}}X", "abc"},
      {"invalid expression with $ keeps the text", "abc", "{{3}}a)({{t}}$1", "abc"},
      // "a" becomes "ab", then every "b" (also the one just written) becomes "bb".
      {"later values replaced everywhere", "ab", "{{3}}(a)|(b){{t}}$2$1b", "abbbb"},
      // The match "x" no longer occurs once the first replacement removed it.
      {"vanished value changes nothing", "xx", "{{3}}x{{t}}$1y", "$1y$1y"},
      {"Chinese text around matches", NI "<b>" HAO "</b>", "{{3}}</?b>{{t}}", NI HAO},
      {"Chinese groups", "<i>" ZHONG WEN "</i>", "{{3}}<i>(.)(.)</i>{{t}}$2$1", WEN ZHONG},
      {"matches read Chinese as characters", ZHONG WEN, "{{3}}^.{{t}}X", "X" WEN},
      // Bytes that are no GBK character are one character to the expression and
      // come back unchanged, inside and outside matches.
      {"stray bytes with groups",
       "\xFF<b>\xFF"
       "x</b>\x81",
       "{{3}}<b>(.*?)</b>{{t}}[$1]",
       "\xFF[\xFF"
       "x]\x81"},
      {"stray bytes, literal",
       "\xFF<b>\xFF"
       "x</b>\x81",
       "{{3}}<b>.*?</b>{{t}}-", "\xFF-\x81"},
      // Negated classes take Chinese characters as characters like any other.
      {"\\D before the end", "abc\xD2\xBB", "{{3}}\\D${{t}}X", "abcX"},  // 一
      {"\\W on Chinese",
       HAO "\xD5\xC2"
           "1",
       "{{3}}\\W{{t}}X", "XX1"},  // 好章1
      {"\\S+ from a Chinese character", NI "a b" HAO, "{{3}}\\S+{{t}}X", "X X"},
      {"negated classes on stray bytes", "a\xFF" NI, "{{3}}[^a]\\W{{t}}X", "aX"},
  });
}

// Conversion 0 or 3 gives UTF-8 from GBK, 1 or 2 gives GBK from UTF-8, and 4 decodes character
// references. The fourth argument makes no difference in these cases.
TEST(Guizstr, ConversionsAndReferences) {
  RuleContext context;
  const std::string utf8 = "\xE4\xBD\xA0\xE5\xA5\xBD";
  EXPECT_EQ(getps(context, NI HAO, "0", "0", ""), utf8);
  EXPECT_EQ(getps(context, NI HAO, "0", "3", ""), utf8);
  EXPECT_EQ(getps(context, utf8, "0", "1", ""), NI HAO);
  EXPECT_EQ(getps(context, utf8, "0", "2", "ignored"), NI HAO);
  EXPECT_EQ(getps(context, "&#65;", "0", "4", ""), "A");
}

// Each RuleMatch here has an empty value and only groups. A "$n" with n outside 1 to the group
// count stays literal.
TEST(Regsp, FillsTemplates) {
  RuleContext context;
  context.webpath = "http://p.q/b/";
  struct Case {
    const char* templ;
    std::vector<std::string> groups;
    std::string expected;
  };
  const Case cases[] = {
      {"$2-$1", {"A", "B"}, "B-A"},
      {"[webpath]$1", {"9.html"}, "http://p.q/b/9.html"},
      {"$12|$1", std::vector<std::string>(12, "x"), "x|x"},
      {"$0 $3 $1", {"a", "b"}, "$0 $3 a"},
      {"$12", {"a"}, "a2"},          // only $1 exists, so "$12" reads as $1 then 2
      {"$2", {"X", "<$1>"}, "<X>"},  // the text grows and is filled again
      {"$1$1", {""}, ""},
      {"no groups $1", {}, "no groups $1"},
  };
  // "$12" reads group 12 when twelve groups exist and otherwise reads $1 followed by "2". Text
  // placed by a group is filled again, so "$2" → "<$1>" → "<X>".
  for (const Case& c : cases)
    EXPECT_EQ(regsp(context, c.templ, RuleMatch{"", c.groups}), c.expected) << c.templ;
}

// Numbers follow JavaScript Number conversion and fromCharCode: white space is trimmed, the
// prefixes 0x, 0o and 0b are read, fractions are truncated and commas separate codes. Each code is
// taken modulo 65536, so 65601 − 65536 = 65 = 'A' and −65 wraps to 65471 = U+FFBF. The result is
// written back as GBK.
TEST(Sun, DecodesReferencesAsFromCharCode) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"&#65;&#66;", "AB"},
      {"&#65", "&#65"},
      {"&#20320;", NI},
      {NI "&#65;" HAO, NI "A" HAO},
      {"&#x4F60;", "&#x4F60;"},
      {"&#0x41;", "A"},
      {"&#0X4f;", "O"},
      {"&#0101;", "A"},        // legacy octal
      {"&#089;", "Y"},         // a leading zero with 8 or 9 stays decimal
      {"&#07.5;", "&#07.5;"},  // octal has no fraction
      {"&#0o101;", "A"},
      {"&#0b1;", "\x01"},
      {"&#65.9;", "A"},
      {"&#1e2;", "d"},
      {"&# 65 ;", "A"},
      {"&#\xA1\xA1"
       "65;",
       "A"},  // the ideographic space is JavaScript white space
      {"&#65,66;", "AB"},
      {"&#65,;", "A"},
      {"&#65601;", "A"},                            // wraps modulo 65536
      {"&#-65;", text::utf8ToGbk("\xEF\xBE\xBF")},  // U+FFBF
      {"&#+65;", "A"},
      {"&#--65;", "&#--65;"},
      {"&#55357;", "?"},  // a lone surrogate has no character
      {"&#abc;", "&#abc;"},
      {"&#NaN;", "&#NaN;"},
      {"&#1n;", "&#1n;"},
      {"&#65 6;", "&#65 6;"},
      {"&#123456;", "&#123456;"},
      {"&#;", "&#;"},
      {"&# ;", ""},
      {"&#38;#65;", "&#65;"},  // inserted text is not read again
      {"&ldquo;" NI "&rdquo;", LQ NI RQ},
      {"&amp;&nbsp;", "&amp;&nbsp;"},
  };
  // Of the named references, only &ldquo; and &rdquo; are decoded.
  for (const Case& c : cases) EXPECT_EQ(sun(c.in), c.out) << c.in;
}

TEST(TextHelpers, GetptGetmarkstrAndCount) {
  const std::pair<std::string, std::string> types[] = {
      {"", ".jpg"},         {"BM..", ".bmp"},    {"\xFF\xD8", ".jpg"}, {"GIF8", ".gif"},
      {"\x0A\x05", ".pcx"}, {"\x89PNG", ".png"}, {"8BPS", ".psd"},     {"\x59\xA6", ".ras"},
      {"\x01\xDA", ".sgi"}, {"II*", ".tif"},     {"MM", ".jpg"},       {"B", ".jpg"},
  };
  // Signature bytes at the start choose the extension. Empty, short or unknown data ("MM", "B")
  // gives ".jpg".
  for (const auto& [bytes, ext] : types) EXPECT_EQ(getpt(bytes), ext) << bytes;

  // Four spaces become two and two become one. Full-width spaces (A1 A1) and the tab are removed.
  EXPECT_EQ(getmarkstr("a    b  c"), "a  b c");
  EXPECT_EQ(getmarkstr("\xA1\xA1\xA1\xA1" NI "\tb"), NI "b");
  // The bytes A1 A1 here are the trail of C4 A1 and the lead of A1 C4, so no full-width space is
  // removed.
  EXPECT_EQ(getmarkstr("\xC4\xA1\xA1\xC4"), "\xC4\xA1\xA1\xC4");  // A1 A1 straddles two characters
  EXPECT_EQ(getmarkstr("a\r\n\r\n\r\n\r\n\r\nb"), "a\r\nb");

  // The three GBK characters count as 3. The spaces and line break add nothing.
  EXPECT_EQ(zishutj(NI HAO ZHONG "  \r\n"), 3);
}

// geturlcans matches whole parameter names, so "xid=5" is not read for "id", and an absent name
// gives "".
TEST(TextHelpers, AddressParameters) {
  EXPECT_EQ(geturlcans("http://x/a.asp?id=5&name=b", "id"), "5");
  EXPECT_EQ(geturlcans("http://x/a.asp?id=5&name=b", "name"), "b");
  EXPECT_EQ(geturlcans("http://x/a.asp?xid=5&id=7", "id"), "7");
  EXPECT_EQ(geturlcans("http://x/a.asp?id=5", "no"), "");
  // geturlcansx reads "[name/value]" fields: "%20" becomes a space, "$@" becomes "[" and "@$"
  // becomes "]".
  const std::string command = "about:blank?[act/uskin][skinname/Blue%20Sky][v/$@x@$]";
  EXPECT_EQ(geturlcansx(command, "act"), "uskin");
  EXPECT_EQ(geturlcansx(command, "skinname"), "Blue Sky");
  EXPECT_EQ(geturlcansx(command, "v"), "[x]");
  EXPECT_EQ(geturlcansx(command, "none"), "");
  // An unclosed field runs to the end of the text.
  EXPECT_EQ(geturlcansx("[open/abc", "open"), "abc");
  // Page commands are UTF-8: the escapes right after a Chinese character
  // (书 E4 B9 A6, 版 E7 89 88) are found like any others.
  const std::string chinese = "about:blank?[bookname/\xE4\xB9\xA6@$x][tag/$@\xE7\x89\x88@$%20]";
  EXPECT_EQ(geturlcansx(chinese, "bookname"), "\xE4\xB9\xA6]x");
  EXPECT_EQ(geturlcansx(chinese, "tag"), "[\xE7\x89\x88] ");
}

// On a 1 MiB page the hostile expressions leave the text unchanged rather than running without
// bound.
TEST(Guizstr, HostileExpressionOnALargePage) {
  const std::string page(1 << 20, 'a');
  RuleContext context;
  EXPECT_EQ(guizstr(context, page + "!", "{{3}}(a|aa)+${{t}}X"), page + "!");
  EXPECT_EQ(guizstr(context, page + "!", "{{3}}[a-z]+\\d{{t}}$1"), page + "!");
  // With operator 4 and an expression that gives up, the test expects an empty result.
  EXPECT_EQ(guizstr(context, page, "{{4}}(a+)+${{t}}http://127.0.0.1:1/$1"), "");
}

}  // namespace
}  // namespace tml::rules
