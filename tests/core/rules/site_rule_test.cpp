#include "rules/site_rule.h"

#include <gtest/gtest.h>

#include <thread>

#include "rules/rule_pack.h"
#include "support/temp_dir.h"

namespace tml::rules {
namespace {

// One record line with values prefix0 .. prefix10 (or the given values).
std::string record(std::string_view key, std::string_view prefix, int skipField = -1) {
  std::string r = "<dw><wk>" + std::string(key) + "</wk>";
  for (int n = 0; n < kSiteRuleFields; ++n) {
    if (n == skipField) continue;
    const std::string num = std::to_string(n);
    r += "<s" + num + ">" + std::string(prefix) + num + "</s" + num + ">";
  }
  return r + "</dw>\r\n";
}

TEST(SiteKey, Geturlkey) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://www.p.q/book/12/", ".p.q"},
      {"https://m.p.q/x", ".m.p.q"},
      {"p.q/x", "p.q"},
      {"http://p.q:8080/", ".p.q:8080"},
      {"HTTP://WWW.P.Q\\book\\1.html", ".p.q"},
      {"http://wwwp.q/", ".p.q"},
      {"http://127.0.0.2:8710/utf8/book/1/index.html", ".127.0.0.2:8710"},
      {"", ""},
  };
  for (const auto& [url, key] : cases) EXPECT_EQ(geturlkey(url), key) << url;
}

TEST(SiteKey, LookupKeysShortenAndStopAtTheCatchAll) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lookupKeys(".p.q"), (V{".p.q", "q", "q", "q", "q"}));
  EXPECT_EQ(lookupKeys(".m.p.q"), (V{".m.p.q", "p.q", "q", "q", "q"}));
  EXPECT_EQ(lookupKeys(".localhost"), (V{".localhost", "."}));
  EXPECT_EQ(lookupKeys("."), (V{"."}));
  EXPECT_EQ(lookupKeys(".127.0.0.1:80"), (V{".127.0.0.1:80", "0.0.1:80", "0.1:80", "1:80", "1:80"}));
}

TEST(SiteRuleLookup, Shh) {
  EXPECT_EQ(shh("a{{br}}b"), "a\r\nb");
  EXPECT_EQ(shh("{{br}}{{br}}"), "\r\n\r\n");
  EXPECT_EQ(shh("{{BR}}"), "{{BR}}");
}

TEST(SiteRuleLookup, FindsRecordsAsTheKeyExpressionMatches) {
  const SiteRules rules(
      "comment lines between records are ignored\r\n" + record(".x.yz", "broken", 7) + record("yz", "Y") +
      record("wp.q", "W") + record(".p.q", "second") +
      "<DW><WK>.M.N.O</WK><S0>u0</S0><s1>u1</s1><s2>u2</s2><s3>u3</s3><s4>u4</s4><s5>u5</s5><s6>u6</s6>"
      "<s7>u7</s7><s8>u8</s8><s9>u9</s9><s10>u10</s10></dw>\r\n" +
      record("za-cn", "CN") +
      "<dw><wk>.gbk</wk><s0></s0><s1>{{1}}a{{t}}b{{br}}{{2}}c{{t}}d</s1><s2>\xD5\xC2</s2>"
      "<s3></s3><s4></s4><s5></s5><s6></s6><s7></s7><s8></s8><s9></s9><s10></s10></dw>\r\n" +
      record("*", "ANY"));
  struct Case {
    const char* key;
    const char* foundKey;  // nullptr: not found
    const char* s0;
  };
  const Case cases[] = {
      {".p.q", ".p.q", "W0"},       // wp.q comes first and "." matches the "w"
      {".x.yz", "yz", "Y0"},        // the record missing s7 is skipped, the shorter key finds yz
      {".m.n.o", ".m.n.o", "u0"},   // upper-case key and tags in the pack
      {".a.cn", ".a.cn", "CN0"},    // each "." of the key matches any one character
      {".localhost", ".", "ANY0"},  // no dot left after the first shortening: catch-all
      {".gbk", ".gbk", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto found = rules.lookup(c.key);
    ASSERT_EQ(found.has_value(), c.foundKey != nullptr);
    if (!found) continue;
    EXPECT_EQ(found->key, c.foundKey);
    EXPECT_EQ(found->rule[0], c.s0);
  }
  auto gbk = rules.getdsbykey(".gbk");
  ASSERT_TRUE(gbk);
  EXPECT_EQ((*gbk)[1], "{{1}}a{{t}}b\r\n{{2}}c{{t}}d");
  EXPECT_EQ((*gbk)[2], "\xD5\xC2");  // GBK bytes come back unchanged
  auto w = rules.getdsbykey(".p.q");
  ASSERT_TRUE(w);
  for (int n = 0; n < kSiteRuleFields; ++n) EXPECT_EQ((*w)[n], "W" + std::to_string(n));
}

TEST(SiteRuleLookup, NotFoundWithoutCatchAllAndOnOddKeys) {
  const SiteRules rules(record("wp.q", "W") + record(".a.b", "AB", 0));
  EXPECT_FALSE(rules.getdsbykey(".a.b"));  // s0 missing: never found, also not by shorter keys
  EXPECT_FALSE(rules.getdsbykey(".localhost"));
  EXPECT_FALSE(rules.getdsbykey(".p.q("));  // not a valid expression: nothing found, no crash
  EXPECT_FALSE(SiteRules().getdsbykey(".p.q"));
  EXPECT_FALSE(SiteRules().getdsbykey(""));
}

TEST(SiteRuleStore, LoadsBlockOneOfThePack) {
  test::TempDir dir;
  dir.write("db/bookset.dat", buildPack({record(".p.q", "search"), record(".p.q", "site")}));
  SiteRuleStore store;
  EXPECT_FALSE(store.forUrl("http://p.q/1.html"));
  store.load(dir / "db/bookset.dat");
  auto rule = store.forUrl("http://www.p.q/book/1/");
  ASSERT_TRUE(rule);
  EXPECT_EQ((*rule)[10], "site10");
  store.load(dir / "db/none.dat");
  EXPECT_FALSE(store.forUrl("http://p.q/1.html"));
}

// A lookup that runs while another thread installs new rules sees one whole
// text: every field of a result comes from the same version.
TEST(SiteRuleStore, ReplacingNeverTearsALookup) {
  std::string a, b;
  for (int i = 0; i < 200; ++i) {
    a += record(".site" + std::to_string(i) + ".p.q", "A");
    b += record(".site" + std::to_string(i) + ".p.q", "B");
  }
  auto ra = std::make_shared<const SiteRules>(a);
  auto rb = std::make_shared<const SiteRules>(b);
  SiteRuleStore store;
  store.replace(ra);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) store.replace(i % 2 ? ra : rb);
  });
  int seenA = 0, seenB = 0;
  for (int i = 0; i < 300; ++i) {
    auto rule = store.getdsbykey(".site199.p.q");
    ASSERT_TRUE(rule);
    const char v = (*rule)[0][0];
    for (int n = 0; n < kSiteRuleFields; ++n) ASSERT_EQ((*rule)[n], std::string(1, v) + std::to_string(n));
    (v == 'A' ? seenA : seenB)++;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(seenA + seenB, 300);
  auto held = store.snapshot();
  store.replace(nullptr);
  EXPECT_TRUE(held->getdsbykey(".site3.p.q"));  // a snapshot in use outlives the swap
  EXPECT_FALSE(store.getdsbykey(".site3.p.q"));
}

}  // namespace
}  // namespace tml::rules
