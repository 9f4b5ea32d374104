// What tomeloft-cli says about chapters an update left blank, against a dev
// server that throttles: with 429s (tried again) and, after a number of
// chapters, with a "please slow down" page served as an ordinary page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo_library_fixture.h"
#include "e2e_support.h"
#include "support/temp_dir.h"

namespace {

using tml::e2e::rows;

constexpr int kChapters = 30;
constexpr int kAnswered = 20;  // chapter pages the site answers before it starts blocking

class BlankReportE2e : public tml::e2e::DemoLibraryTest {
 protected:
  void SetUp() override {
    startDemo(kChapters, {"--throttle", "9", "--soft-block", std::to_string(kAnswered)});
  }
};

}  // namespace

TEST_F(BlankReportE2e, UpdateCountsSoftBlockedChaptersAndChaptersBlankListsThem) {
  auto added = cli({"book", "add", "--home", home(), "--name", "逍遥神帝", "--author", "某人", "--url", m_toc,
                    "--category", "玄幻"});
  ASSERT_EQ(added.exitCode, 0);
  const std::string id = added.out.substr(0, added.out.find('\n'));

  // One page at a time, so that a 429's one retry never meets another 429:
  // every chapter the site answers is stored, whatever it throttled.
  auto update = cli({"book", "update", "--home", home(), "--threads", "1", id});
  EXPECT_NE(update.exitCode, 0);  // chapters stayed blank for a reason that is not the site's content
  const int blank = kChapters - kAnswered;
  EXPECT_NE(update.out.find("本次下载 " + std::to_string(kAnswered) + "\t空白 " + std::to_string(blank)),
            std::string::npos)
      << update.out;
  EXPECT_EQ(rows(update.out).size(), 1u) << update.out;
  // The grouped count, then each reason with its first address.
  EXPECT_NE(update.err.find("《逍遥神帝》更新完成，" + std::to_string(blank) + "章空白：疑似限流" +
                            std::to_string(blank) + "\n"),
            std::string::npos)
      << update.err;
  EXPECT_NE(update.err.find(std::to_string(blank) + " 章: 疑似被限流: "), std::string::npos) << update.err;

  // --blank lists exactly the chapters without text: id, name, address.
  std::set<std::vector<std::string>> expected;
  for (const auto& r : rows(cli({"book", "chapters", "--home", home(), id}).out)) {
    ASSERT_EQ(r.size(), 7u);
    if (r[5] == "0") expected.insert({r[0], r[2], r[4]});
  }
  EXPECT_EQ(expected.size(), static_cast<std::size_t>(blank));
  auto listed = cli({"book", "chapters", "--home", home(), "--blank", id});
  ASSERT_EQ(listed.exitCode, 0);
  const auto blankRows = rows(listed.out);
  EXPECT_EQ(std::set<std::vector<std::string>>(blankRows.begin(), blankRows.end()), expected);
  EXPECT_EQ(blankRows.size(), expected.size());

  EXPECT_NE(cli({"book", "chapters", "--home", home(), "--blank", "999"}).exitCode, 0);
}
