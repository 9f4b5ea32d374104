#include <gtest/gtest.h>

#include "net/form_encoding.h"
#include "net/page_fetch.h"

namespace tml::net {
namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(FormEncodingTest, BodiesFromFieldLines) {
  const Case cases[] = {
      // Two or more fields: every line is followed by "&"; GBK bytes of 书 are CA E9.
      {"user=Tom Li\r\nbookname=\xCA\xE9", "user=Tom+Li&bookname=%CA%E9&"},
      {"user=Tom Li", "user=Tom+Li"},
      {"user=Tom Li\r\n", "user=Tom+Li"},  // a final line break adds no field
      {"a=1\nb=2\rc=3", "a=1&b=2&c=3&"},
      // Names stay as they are; only the value after the first "=" is encoded.
      {"my name=x=y", "my name=x%3Dy"},
      {"k=a-b_c.d*e~f/g", "k=a%2Db%5Fc%2Ed%2Ae%7Ef%2Fg"},
      {"k=\x81\x40 \xFF", "k=%81%40+%FF"},
      {"k=\r\nflag", "k=&flag&"},
      {"a=1\r\n\r\nb=2", "a=1&&b=2&"},
      // The body is trimmed after encoding: encoded spaces are "+" and stay.
      {"  k= v ", "k=+v+"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(encodeForm(c.in), c.out) << "fields: " << c.in;
}

TEST(FormEncodingTest, ValueEncodingIsUpperCaseAndByteWise) {
  EXPECT_EQ(encodeFormValue("AZaz09"), "AZaz09");
  EXPECT_EQ(encodeFormValue(std::string("\x00\x0A\x7F\xAB", 4)), "%00%0A%7F%AB");
  EXPECT_EQ(encodeFormValue("a b+c&d"), "a+b%2Bc%26d");
  EXPECT_EQ(encodeFormValue("\xE4\xB9\xA6"), "%E4%B9%A6");  // UTF-8 bytes are encoded one by one too
}

TEST(GetupTest, FolderPartOfAddress) {
  const Case cases[] = {
      {"http://p.q/a/b.html", "http://p.q/a/"},
      {"http://p.q/x/y.html", "http://p.q/x/"},
      {"http://p.q/a/", "http://p.q/a/"},
      {"http://p.q", "http://"},
      {"http://p.q:81", "http://p.q:"},  // the colon counts as a separator
      {"http://p.q:81/b?c=d/e", "http://p.q:81/b?c=d/"},
      {"http://p.q\\a\\b.html", "http://p.q/a/"},
      {"nofolder", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(getup(c.in), c.out) << "address: " << c.in;
}

}  // namespace
}  // namespace tml::net
