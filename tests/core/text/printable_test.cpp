#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

#include "text/codec.h"

using tml::text::printableField;
using tml::text::printableText;

namespace {

struct Case {
  std::string in, field, text;
};

TEST(Printable, ControlCharactersBecomeVisibleAndStrayBytesReplacementCharacters) {
  const std::string nul("a\0b", 3);
  const Case cases[] = {
      {"第1章 风起", "第1章 风起", "第1章 风起"},
      {"\x1b]0;pwned\x07title", "\\x1b]0;pwned\\x07title", "\\x1b]0;pwned\\x07title"},
      {"\x1b[2Jx", "\\x1b[2Jx", "\\x1b[2Jx"},
      {nul, "a\\x00b", "a\\x00b"},
      {"a\tb\nc\r\nd\re\x7f", "a\\tb\\nc\\r\\nd\\re\\x7f", "a\tb\nc\r\nd\\re\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\u009b31m", "\\u009b31m"},    // C1 control sequence introducer
      {"a\\x1b", "a\\x1b", "a\\x1b"},  // a backslash stays
      {"\xff\xc3(\xe4\xb8", "\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xc0\xaf\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xf0\x9f\x98\x80 \xe2\x80\xae", "\xf0\x9f\x98\x80 \xe2\x80\xae", "\xf0\x9f\x98\x80 \xe2\x80\xae"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printableField(c.in), c.field) << c.in;
    EXPECT_EQ(printableText(c.in), c.text) << c.in;
  }
}

TEST(Printable, EachByteTheCodecKeptIsOneReplacementCharacter) {
  // Bytes that are no GB18030 character come out of the codec as lone
  // surrogates; shown, each is one U+FFFD between the decoded characters.
  const std::string decoded = tml::text::gbkToUtf8("\xd6\xd0\xff\xff\xce\xc4");
  ASSERT_FALSE(tml::text::isCleanUtf8(decoded));
  EXPECT_EQ(printableText(decoded), "中\xEF\xBF\xBD\xEF\xBF\xBD文");
}

}  // namespace
