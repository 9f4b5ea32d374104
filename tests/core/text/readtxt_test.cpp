#include "text/readtxt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tml::text {
namespace {

TEST(NormaliseLines, EveryLineBreakBecomesCrLf) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"no break", "abc", "abc\r\n"},
      {"lone LF", "a\nb\n", "a\r\nb\r\n"},
      {"lone CR", "a\rb\r", "a\r\nb\r\n"},
      {"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"final CR LF added once", "a\r\nb", "a\r\nb\r\n"},
      {"mixed", "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
      {"LF CR is two breaks", "a\n\rb", "a\r\n\r\nb\r\n"},
      {"empty lines", "\n\n", "\r\n\r\n"},
      {"CR CR LF", "a\r\r\nb", "a\r\n\r\nb\r\n"},
      // GBK bytes pass through untouched, also a trail byte equal to '\\'.
      {"gbk bytes", "\xD6\xD0\x5C\n", "\xD6\xD0\x5C\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseLines(c.in), c.out) << c.name;
}

TEST(Readtxt, ReadsAndNormalisesFiles) {
  test::TempDir dir;
  dir.write("lf.txt", "\xB5\xDA\xD2\xBB\xD0\xD0\n\xB5\xDA\xB6\xFE\xD0\xD0\n");  // 第一行, 第二行 in GBK
  dir.write("mixed.txt", "a\rb\r\nc");
  dir.write("empty.txt", "");
  EXPECT_EQ(readtxt(dir / "lf.txt"), "\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xB5\xDA\xB6\xFE\xD0\xD0\r\n");
  EXPECT_EQ(readtxt(dir / "mixed.txt"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(readtxt(dir / "empty.txt"), "");
  EXPECT_EQ(readtxt(dir / "missing.txt"), "");
  EXPECT_EQ(readtxt(dir.path()), "");
}

TEST(Zishutj, CountsCharactersOverGbkBytes) {
  struct Case {
    const char* name;
    std::string gbk;
    long long count;
  };
  const std::vector<Case> cases = {
      {"empty", "", 0},
      {"three chinese, two spaces, CR LF", "\xD6\xD0\xCE\xC4\xD7\xD6  \r\n", 3},
      {"ascii letter", "a", 1},
      {"controls and space", "\t\r\n \x01", 0},
      {"second byte 64..126 counts one and a half", "\x81\x40", 1},
      {"two such characters count three", "\x81\x40\xB0\x7E", 3},
      {"lone high byte rounds down", "\xD6", 0},
      {"three high bytes", "\xD6\xD0\xD6", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(zishutj(c.gbk), c.count) << c.name;
}

}  // namespace
}  // namespace tml::text
