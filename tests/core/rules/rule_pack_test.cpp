/*
 * Tests the pack format that the builder, splitter and readers share: a run of blocks, each
 * preceded by its byte count as a 4-byte little-endian integer. It checks round trips and index
 * bounds. It checks that file reads turn failures into nothing or an empty string. It checks that
 * cut, oversized or garbage input never yields a block the bytes do not hold whole.
 */
#include "rules/rule_pack.h"

#include <gtest/gtest.h>

#include <random>

#include "support/temp_dir.h"

namespace tml::rules {
namespace {

// Emits the low 32 bits of v, low byte first, so 15 gives 0F 00 00 00. The cast to uint64 turns -4
// into FC FF FF FF.
std::string le32(std::int64_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    s.push_back(static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
  return s;
}

TEST(RulePack, BuildSplitAndReadRoundTrip) {
  const std::vector<std::string> blocks = {"<sw>search</sw>", "", "\xC4\xAB\xD6\xDB<dw>x</dw>", "extra"};
  const std::string pack = buildPack(blocks);
  // "<sw>search</sw>" is 4 + 6 + 5 = 15 bytes, so the pack must open with le32(15).
  EXPECT_EQ(pack.substr(0, 4), le32(15));
  auto split = splitPack(pack);
  ASSERT_TRUE(split);
  EXPECT_EQ(*split, blocks);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(packBlock(pack, n), blocks[static_cast<std::size_t>(n)]) << n;
  EXPECT_EQ(packBlock(pack, 4), std::nullopt);
  EXPECT_EQ(packBlock(pack, -1), std::nullopt);
  // An empty input is a whole sequence of zero blocks, not a failure.
  EXPECT_TRUE(splitPack("")->empty());
}

TEST(RulePack, GetsetstrNormalisesLinesAndTreatsFailuresAsEmpty) {
  test::TempDir dir;
  dir.write("db/bookset.dat", buildPack({"a\nb\rc\r\nd", "", "x"}));
  const auto file = dir / "db/bookset.dat";
  // Each of LF, CR and CR LF becomes CR LF, and a non-empty block gains a final CR LF.
  EXPECT_EQ(getsetstr(file, 0), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(getsetstr(file, 1), "");  // an empty block stays empty, no CR LF added
  EXPECT_EQ(getsetstr(file, 2), "x\r\n");
  // An index past the last block, a missing file and a folder all read as "".
  EXPECT_EQ(getsetstr(file, 3), "");
  EXPECT_EQ(getsetstr(dir / "db/missing.dat", 0), "");
  EXPECT_EQ(getsetstr(dir / "db", 0), "");  // a folder, not a file
}

TEST(RulePack, BrokenPacksNeverYieldABlockTheyDoNotHoldWhole) {
  const std::string good = buildPack({"search", "site rules"});
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> block0;
    std::optional<std::string> block1;
  };
  // Block 0 is still returned whenever its length and bytes are complete, even if what follows is
  // broken.
  const Case cases[] = {
      {"empty file", "", std::nullopt, std::nullopt},
      {"length cut short", "\x05\x00", std::nullopt, std::nullopt},
      {"huge length", le32(0x7FFFFFFF) + "abc", std::nullopt, std::nullopt},
      {"negative length", le32(-4) + "abcd", std::nullopt, std::nullopt},
      {"block 1 cut", good.substr(0, good.size() - 1), "search", std::nullopt},
      {"block 1 length cut", good.substr(0, 4 + 6 + 2), "search", std::nullopt},
      {"block 1 huge", le32(6) + "search" + le32(0x40000000) + "x", "search", std::nullopt},
      {"trailing junk after block 1", good + "\x01", "search", "site rules"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(packBlock(c.bytes, 0), c.block0);
    EXPECT_EQ(packBlock(c.bytes, 1), c.block1);
    dir.write("p.dat", c.bytes);
    EXPECT_EQ(readPackBlock(dir / "p.dat", 0), c.block0);
    EXPECT_EQ(readPackBlock(dir / "p.dat", 1), c.block1);
    // Only the empty file is a whole (if useless) sequence of blocks.
    std::string why;
    // splitPack succeeds only for the empty case; the trailing byte is read as a cut-short length
    // for the third block.
    EXPECT_EQ(splitPack(c.bytes, &why).has_value(), c.bytes.empty()) << why;
  }
  std::string why;
  EXPECT_FALSE(splitPack(good + "\x01", &why));
  EXPECT_NE(why.find("block 2"), std::string::npos) << why;
}

// Every prefix of a valid pack is either a whole sequence of blocks or refused,
// and random bytes never crash the reader or make it return more than it got.
TEST(RulePack, TruncationsAndGarbageAreHandled) {
  const std::string good = buildPack({"<sw>a</sw>\r\n", "<dw><wk>.p.q</wk></dw>\r\n"});
  // A 4-byte length plus the 12 bytes of "<sw>a</sw>\r\n".
  const std::size_t end0 = 4 + 12;
  for (std::size_t len = 0; len < good.size(); ++len) {
    const std::string cut = good.substr(0, len);
    // Only the empty prefix and the prefix ending exactly after block 0 are whole sequences.
    const bool boundary = len == 0 || len == end0;
    EXPECT_EQ(splitPack(cut).has_value(), boundary) << len;
    EXPECT_EQ(packBlock(cut, 0).has_value(), len >= end0) << len;
    EXPECT_FALSE(packBlock(cut, 1).has_value()) << len;
  }
  // A fixed seed keeps the random inputs the same on every run.
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string junk(rng() % 40, '\0');
    for (char& c : junk) c = static_cast<char>(rng());
    for (int n = 0; n < 3; ++n) {
      auto block = packBlock(junk, n);
      if (block) {
        EXPECT_LE(block->size(), junk.size());
      }
    }
    if (auto all = splitPack(junk)) {
      // Any input splitPack accepts must rebuild to the identical bytes.
      EXPECT_EQ(buildPack(*all), junk);
    }
  }
}

}  // namespace
}  // namespace tml::rules
