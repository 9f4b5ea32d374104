#include <gtest/gtest.h>

#include <random>

#include "rules/rule_pack.h"
#include "rules/site_rule.h"
#include "search/search_rule.h"
#include "search_support.h"
#include "support/oracle.h"
#include "support/temp_dir.h"
#include "text/codec.h"

using namespace tml;
using namespace tml::search;
using search::test::listRule;
using search::test::record;

namespace {

// A block of rules keyed a, b, c, d (names 甲 乙 丙 丁), with a comment line.
std::string fourRules() {
  std::string block = text::utf8ToGbk("搜索规则\r\n");
  const char* names[] = {"甲", "乙", "丙", "丁"};
  const char* keys[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) block += record(listRule(names[i], keys[i], "http://x/")) + "\r\n";
  return block;
}

std::string keysOf(const std::vector<SearchRule>& rules) {
  std::string out;
  for (const auto& r : rules) out += r[1];
  return out;
}

}  // namespace

TEST(SearchRules, ParsesRecordsWithLineBreakTokens) {
  auto r = listRule("网站", "k", "http://x/?q=[key]");
  r.s[4] = "{{1}}<a>{{t}}</a>{{br}}{{2}}b{{t}}c";
  auto rules =
      parseSearchRules(text::utf8ToGbk("noise\r\n") + record(r) + "\r\n<sw><wn>broken</wn></sw>\r\n");
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(text::gbkToUtf8(rules[0].wn), "网站");
  EXPECT_EQ(rules[0][2], "http://x/?q=[key]");
  EXPECT_EQ(rules[0][4], "{{1}}<a>{{t}}</a>\r\n{{2}}b{{t}}c");
}

TEST(SearchRules, SelectionPicksTickedRulesInFileOrder) {
  struct Case {
    const char* selection;
    const char* keys;
  } cases[] = {
      {"", "abcd"},                              // no selection: every rule
      {"a,0\r\nb,0\r\nc,0\r\nd,0\r\n", "abcd"},  // nothing ticked: every rule, pack order
      {"c,1\r\na,1\r\n", "ca"},
      {"c,1\r\nc,1\r\nb,1\r\n", "cb"},           // a key twice: once, at its first place
      {"C,1\nB,1", "cb"},                        // keys without regard to case, LF lines
      {"x,1\r\nd,1\r\n", "d"},                   // an unknown key is passed over
      {"x,1\r\n", "abcd"},                       // nothing named: every rule
      {"d\r\nb,1,1\r\n,1\r\na,10\r\n", "abcd"},  // no comma, flag "1,1", empty key, flag "10"
      {"b, 1\r\nd,1\r\n", "d"},
  };
  for (const auto& c : cases) EXPECT_EQ(keysOf(searchList(fourRules(), c.selection)), c.keys) << c.selection;
}

TEST(SearchRules, SameKeyFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(sameKey("AbC", "aBc"));
  EXPECT_FALSE(sameKey("ab", "abc"));
  // "\x81\x41" and "\x81\x61" are two GBK characters whose trail bytes are
  // "A" and "a": they are different characters.
  EXPECT_FALSE(sameKey("\x81\x41", "\x81\x61"));
}

TEST(SearchRules, LoadssRebuildsOnlyWhenDirty) {
  tml::test::TempProgramFolder dir;
  fs::AppPaths paths(dir.path());
  dir.write("db/bookset.dat", rules::buildPack({fourRules(), ""}));
  dir.write("db/searchset.dat", "b,1\r\n");
  SearchRuleList list(paths);
  rules::searchlistdirty = true;
  EXPECT_TRUE(list.loadss());
  EXPECT_FALSE(rules::searchlistdirty);
  EXPECT_EQ(keysOf(list.rules()), "b");
  dir.write("db/searchset.dat", "c,1\r\n");
  EXPECT_FALSE(list.loadss());
  EXPECT_EQ(keysOf(list.rules()), "b");
  rules::searchlistdirty = true;
  list.loadss();
  EXPECT_EQ(keysOf(list.rules()), "c");
  // No pack: an empty list.
  std::filesystem::remove(paths.rulePackFile());
  rules::searchlistdirty = true;
  list.loadss();
  EXPECT_TRUE(list.rules().empty());
}

TEST(SearchRules, EncodestrKeepsWhatEncodeUriKeeps) {
  EXPECT_EQ(encodestr(text::utf8ToGbk("星海 A-z_~.!*'();/?:@&=+$,#%[]")),
            "%E6%98%9F%E6%B5%B7%20A-z_~.!*'();/?:@&=+$,#%25%5B%5D");
  // Bytes that are no characters cannot be encoded: the key stays as it is.
  EXPECT_EQ(encodestr("\x81"), "\x81");
  EXPECT_EQ(encodestr(""), "");
}

TEST(SearchRules, EncodestrAgreesWithNodeOnRandomKeys) {
  const std::string node = TML_NODE_EXECUTABLE;
  if (!tml::test::programFound(node)) GTEST_SKIP() << "node is not installed";
  std::mt19937 rng(20261215);
  const std::vector<std::string> pieces = {"a",  "Z",  "0", " ",  "\t", "\x01", "\x7f", "%",           "#",
                                           "?",  "&",  "=", "+",  "/",  ";",    ",",    "[",           "]",
                                           "{",  "\"", "'", "<",  "\\", "^",    "`",    "|",           "~",
                                           "星", "　", "€", "，", "😀",  "ß",    "é",    "\xE2\x80\x8B"};
  std::vector<std::string> keys;
  for (int i = 0; i < 400; ++i) {
    std::string k;
    for (int n = static_cast<int>(rng() % 12); n > 0; --n) k += pieces[rng() % pieces.size()];
    keys.push_back(k);
  }
  for (int c = 1; c < 128; ++c) keys.push_back(std::string(1, static_cast<char>(c)));

  std::vector<std::string> hexKeys;
  for (const auto& k : keys) hexKeys.push_back(tml::test::hexBytes(k));
  const auto answers = tml::test::runOracle(
      node, std::string(TML_SOURCE_DIR) + "/tests/core/search/encodeuri_oracle.js", hexKeys);
  ASSERT_TRUE(answers);
  ASSERT_EQ(answers->size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(encodestr(text::utf8ToGbk(keys[i])), (*answers)[i]) << keys[i];
}
