#include "text/html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tml::text {
namespace {

TEST(EscapeHtml, MarkupCharactersBecomeReferences) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"plain", "abc 123", "abc 123"},
      {"ampersand", "a&b", "a&amp;b"},
      {"existing reference escaped again", "&amp;", "&amp;amp;"},
      {"tag", "<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
      {"double quote", "say \"hi\"", "say &quot;hi&quot;"},
      {"single quote kept", "it's", "it's"},
      {"UTF-8 kept", "第一章 <风>", "第一章 &lt;风&gt;"},
      // GBK "第一章" with a trail byte 0x5C ('\\') in a second character.
      {"GBK kept", "\xB5\xDA\xD2\xBB\xD5\xC2\x95\x5C&", "\xB5\xDA\xD2\xBB\xD5\xC2\x95\x5C&amp;"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeHtml(c.in), c.out) << c.name;
    std::string appended = "x";
    appendEscapedHtml(appended, c.in);
    EXPECT_EQ(appended, "x" + c.out) << c.name;
  }
}

}  // namespace
}  // namespace tml::text
