#include "rules/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tml::rules {
namespace {

std::vector<std::string> values(std::string_view pattern, std::string_view text) {
  auto regex = Regex::compile(pattern);
  EXPECT_TRUE(regex) << pattern;
  if (!regex) return {};
  auto found = regex->findAll(text);
  EXPECT_TRUE(found) << pattern;
  std::vector<std::string> out;
  if (found)
    for (const auto& m : *found) out.push_back(m.value);
  return out;
}

using V = std::vector<std::string>;

TEST(Regex, EcmaScriptCornersThatRulesUse) {
  struct Case {
    const char* pattern;
    const char* text;
    V expected;
  };
  const Case cases[] = {
      {"<b>(.*?)</b>", "<b>x</b><b>y</b>", {"<b>x</b>", "<b>y</b>"}},  // lazy
      {"<b>(.*)</b>", "<b>x</b><b>y</b>", {"<b>x</b><b>y</b>"}},       // greedy
      {"HREF", "href Href", {"href", "Href"}},                         // ASCII case-insensitive
      {"a.c", "a\rc a\nc", {"a\rc"}},                                  // '.' takes CR, not LF
      {"\\s", "a b\t\xE3\x80\x80\xC2\xA0", {" ", "\t"}},               // \s is ASCII only
      {"\\w+", "ab_9\xE4\xBD\xA0x", {"ab_9", "x"}},                    // \w is ASCII only
      {"\\d", "1\xEF\xBC\x91", {"1"}},                                 // \d is ASCII only
      {"x$", "x\nx", {"x"}},                                           // $ only at the very end
      {"^x", "x\nx", {"x"}},                                           // not multi-line
      {"\\u4F60", "\xE4\xBD\xA0", {"\xE4\xBD\xA0"}},                   // \uHHHH
      {"\\x41", "A", {"A"}},                                           // \xHH
      {"[^]", "ab", {"a", "b"}},                                       // [^] is any character
      {"[]", "ab", {}},                                                // [] never matches
      {"(a)|\\1b", "b", {"b"}},                                        // unset back reference is empty
      {"\xE4\xBD\xA0.", "\xE4\xBD\xA0\xE5\xA5\xBD", {"\xE4\xBD\xA0\xE5\xA5\xBD"}},  // a CJK character is one
      {"a{", "a{", {"a{"}},                                                         // a lone brace is literal
      {"[..]", "a.b", {"."}},             // no POSIX collating element
      {"[=]", "a=", {"="}},               // nor equivalence class
      {"[:a:]", ":xa", {":", "a"}},       // nor POSIX class
      {"[[:alpha:]]", "[a] x]", {"a]"}},  // "[" inside a class is a character
      {"[^[.]", "[.x", {"x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(values(c.pattern, c.text), c.expected) << c.pattern;
}

// The search budget is counted after every repeat; that bookkeeping must not
// change what any kind of repeat, or a character that only looks like one,
// matches.
TEST(Regex, RepeatsOfEveryFormMatchAsWritten) {
  struct Case {
    const char* pattern;
    const char* text;
    V expected;
  };
  const Case cases[] = {
      {"a{2}", "aaaaa", {"aa", "aa"}},
      {"a{2,}?b", "aaab", {"aaab"}},
      {"a{1,2}", "aaa", {"aa", "a"}},
      {"a++a", "aaa", {}},                // possessive
      {"(?:ab)*?c", "ababc", {"ababc"}},  // lazy group
      {"(a)?+b", "ab b", {"ab", "b"}},
      {"[*+?{2}]+", "a*+?{2}b", {"*+?{2}"}},  // marks inside a class
      {"[]a*", "a*", {}},                     // "]" at once closes an empty class
      {"[^]*x", "abx", {"abx"}},
      {"\\*\\{2}", "*{2}*{{", {"*{2}"}},      // escaped marks
      {"\\Qa*\\E+", "a**a*", {"a**", "a*"}},  // quoted text
      {"(?#a*)b+", "abb", {"bb"}},            // comment
      {"a{,2}", "a{,2}aa", {"a{,2}"}},        // no repeat without a lower bound
      {"(?=a+)\\w", "ab", {"a"}},             // repeat inside a look-ahead
      {"(?<=a{2})b", "abaab", {"b"}},
      {"(a*)(?!b)", "aab", {"a", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(values(c.pattern, c.text), c.expected) << c.pattern;
}

TEST(Regex, EmptyMatchesAdvanceOneCharacterLikeGlobalMatching) {
  EXPECT_EQ(values("a*?", "aa"), (V{"", "", ""}));
  EXPECT_EQ(values("x*", "\xE4\xBD\xA0x"), (V{"", "x", ""}));
  auto regex = Regex::compile("(?=\xE5\xA5\xBD)|b");
  ASSERT_TRUE(regex);
  auto found = regex->findAll(
      "\xE4\xBD\xA0\xE5\xA5\xBD"
      "b");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].offset, 3u);
  EXPECT_EQ((*found)[1].value, "b");
}

TEST(Regex, GroupsAreNumberedAndUnsetGroupsAreEmpty) {
  auto regex = Regex::compile("(a)|(b)(c)?");
  ASSERT_TRUE(regex);
  EXPECT_EQ(regex->groupCount(), 3u);
  auto found = regex->findAll("ab");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].groups, (V{"a", "", ""}));
  EXPECT_EQ((*found)[1].groups, (V{"", "b", ""}));
  EXPECT_EQ((*found)[1].offset, 1u);
}

TEST(Regex, InvalidPatternsDoNotCompile) {
  for (const char* p : {"(", "a)(b", "[a", "*a", "a**", "\\", "(?<=a+)b", "\\C", "(*UCP)\\w",
                        "(*LIMIT_MATCH=99999999)a", "a\\Qb"})
    EXPECT_FALSE(Regex::compile(p)) << p;
  EXPECT_TRUE(Regex::compile("a|b"));
}

TEST(Regex, AlternationKeepsWholePatternSemantics) {
  EXPECT_EQ(values("a|b", "cab"), (V{"a", "b"}));
  EXPECT_EQ(values("x|", "x"), (V{"x", ""}));
}

TEST(Regex, EscapedBytesReadAsOneCharacterAndComeBackUnchanged) {
  // ED B2 81 is how the codec keeps the stray byte 0x81.
  const std::string text =
      "<p>a\xED\xB2\x81"
      "b</p>";
  auto regex = Regex::compile("<p>(.*?)</p>");
  ASSERT_TRUE(regex);
  auto found = regex->findAll(text);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].groups[0],
            "a\xED\xB2\x81"
            "b");
}

TEST(Regex, NegatedClassesTakeChineseCharacters) {
  // 一, 好, 章 and the full stop are no digit, word or space character.
  EXPECT_EQ(values("\\D$", "abc\xE4\xB8\x80"), (V{"\xE4\xB8\x80"}));
  EXPECT_EQ(values("\\W",
                   "\xE5\xA5\xBD\xE7\xAB\xA0"
                   "1"),
            (V{"\xE5\xA5\xBD", "\xE7\xAB\xA0"}));
  EXPECT_EQ(values("\\S+",
                   "\xE5\xA5\xBD"
                   "a b\xE3\x80\x82"),
            (V{"\xE5\xA5\xBD"
               "a",
               "b\xE3\x80\x82"}));
  EXPECT_EQ(values("[^\\d\\s]\\B", "\xE5\xA5\xBD\xE7\xAB\xA0"), (V{"\xE5\xA5\xBD", "\xE7\xAB\xA0"}));
}

TEST(Regex, BytesThatAreNotUtf8ReadAsOneCharacterEach) {
  // Text that did not come through the codec: a stray byte, a cut-off
  // sequence, an overlong form and an encoded surrogate that is no escape.
  const std::string text =
      "a\xFF"
      "b\xE4\xBD"
      "c\xC0\xAF"
      "d\xED\xA0\x80";
  auto regex = Regex::compile("\\W");
  ASSERT_TRUE(regex);
  auto found = regex->findAll(text);
  ASSERT_TRUE(found);
  V got;
  std::vector<std::size_t> offsets;
  for (const auto& m : *found) {
    got.push_back(m.value);
    offsets.push_back(m.offset);
  }
  EXPECT_EQ(got, (V{"\xFF", "\xE4", "\xBD", "\xC0", "\xAF", "\xED", "\xA0", "\x80"}));
  EXPECT_EQ(offsets, (std::vector<std::size_t>{1, 3, 4, 6, 7, 9, 10, 11}));
  EXPECT_EQ(values("b(..)c", text), (V{"b\xE4\xBD"
                                       "c"}));
  EXPECT_EQ(values("^.{12}$", text), (V{text}));
  EXPECT_EQ(values("x*", "\xFF"), (V{"", ""}));
}

TEST(Regex, ThreadsMatchAtTheSameTime) {
  // Each thread has its own cache and limits; a compiled pattern may still be
  // handed from one thread to another.
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "<a href=\"" + std::to_string(i) + ".html\">c" + std::to_string(i) + "</a>";
  auto shared = Regex::compile("<a href=\"(\\d+)\\.html\">(.*?)</a>");
  ASSERT_TRUE(shared);
  std::vector<std::size_t> counts(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < counts.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        auto own = Regex::compile(round % 2 ? "c(\\d+)<" : "<a href=\"(\\d+)\\.html\">(.*?)</a>");
        auto a = own->findAll(text);
        auto b = shared->findAll(text);
        if (a && b && a->size() == 2000 && b->size() == 2000 && (*b)[1999].groups[1] == "c1999") ++counts[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(counts, std::vector<std::size_t>(4, 20));
}

TEST(Regex, HostilePatternsOnALargePageGiveUp) {
  const std::string as(1 << 20, 'a');
  const std::string words = [] {
    std::string s;
    while (s.size() < (1u << 20)) s += "abcdefghij ";
    return s + "!";
  }();
  struct Case {
    const char* pattern;
    const std::string* text;
  };
  const Case cases[] = {
      {"(a+)+$", &as},
      {"(a|aa)+$", &as},
      {"(.*a){20}$", &as},
      {"(\\w+\\s?)+$", &words},
      {"((?:.|\\n)*?)</div>", &as},
      {"[a-z]+\\d", &as},  // cheap per position, but quadratic over the page
  };
  for (const Case& c : cases) {
    auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex);
    auto found = regex->findAll(*c.text + "b");
    EXPECT_TRUE(!found || found->empty()) << c.pattern;
  }
}

// Work that is cheap at each start position but runs far from every one of
// them: the search gives up, whatever form the far run takes.
TEST(Regex, QuadraticSearchesGiveUp) {
  const std::string as(1 << 20, 'a');
  const std::string lts(1 << 20, '<');
  const std::string shortAs(30000, 'a');
  struct Case {
    const char* pattern;
    const std::string* text;
  };
  const Case cases[] = {
      {"[a-z]+\\d", &as},           // possessive scan
      {"\\w{1,}\\d", &as},          // counted repeat
      {"a*?[!?]", &as},             // lazy scan
      {"<(?:.|\\n)*?\\d", &lts},    // group repeat after a first character
      {"(a(?1)|b)[!?]", &shortAs},  // recursion runs far without any repeat
      {"(?x)#[\n\\w+\\d", &as},     // a comment that looks like a class
  };
  for (const Case& c : cases) {
    auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex) << c.pattern;
    EXPECT_FALSE(regex->findAll(*c.text + "b")) << c.pattern;
  }
}

}  // namespace
}  // namespace tml::rules
