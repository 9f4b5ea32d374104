#include "download/host_failures.h"

#include <gtest/gtest.h>

namespace tml::download {
namespace {

TEST(HostFailures, HostsAreSchemeHostAndPortInLowerCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://p.q/b/1.html", "http://p.q"},
      {"HTTP://P.Q:81/x", "http://p.q:81"},
      {"https://p.q?a=/b", "https://p.q"},
      {"http://p.q#x/y", "http://p.q"},
      {"http://p.q", "http://p.q"},
      {"p.q/b/1.html", ""},
      {"", ""},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(hostOf(url), host) << url;
}

TEST(HostFailures, GivesAHostUpAfterFiveUnansweredFetchesInARow) {
  HostFailures f;
  for (int i = 1; i < HostFailures::kGiveUpAfter; ++i) EXPECT_FALSE(f.record("http://a/1", false));
  // An answer starts the count again; another host's failures do not add up.
  EXPECT_FALSE(f.record("http://a/2", true));
  for (int i = 1; i < HostFailures::kGiveUpAfter; ++i) {
    EXPECT_FALSE(f.record("http://a/3", false));
    EXPECT_FALSE(f.record("http://b/3", false));
  }
  EXPECT_FALSE(f.givenUp("http://a/4"));
  EXPECT_TRUE(f.record("http://A/4", false));  // said once, when it happens
  EXPECT_TRUE(f.givenUp("http://a/5"));
  EXPECT_FALSE(f.givenUp("http://b/5"));
  EXPECT_FALSE(f.record("http://a/6", false));
}

}  // namespace
}  // namespace tml::download
