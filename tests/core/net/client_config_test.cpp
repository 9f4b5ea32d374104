/*
 * Tests how the HTTP client configuration is built. It covers the read timeout default, and proxy
 * options read either through an OptionReader callback or from a SettingsTable. It also covers
 * port and host checks reported through setupError, and parsePort on its own.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "net/client_config.h"
#include "net/http_client.h"
#include "settings/settings_table.h"
#include "support/temp_dir.h"

namespace tml::net {
namespace {

using settings::Set;

// An option source that records which options were asked for.
struct FakeOptions {
  std::map<Set, std::string> values;
  // mutable because reader() is const; the returned lambda captures this, so the FakeOptions must
  // outlive the reader. Missing options read as an empty string.
  mutable std::vector<Set> reads;

  OptionReader reader() const {
    return [this](Set n) {
      reads.push_back(n);
      auto it = values.find(n);
      return it == values.end() ? std::string() : it->second;
    };
  }
};

TEST(ClientConfigTest, TimeoutZeroOrLessMeansThirtySeconds) {
  // Zero or below becomes 30000 ms, and positive values pass through unchanged. Each entry point
  // is checked: an empty OptionReader, a null table, and creathttp.
  const std::pair<int, int> cases[] = {{0, 30000}, {-5, 30000}, {-1, 30000}, {1, 1}, {2500, 2500}};
  for (auto [given, expected] : cases) {
    EXPECT_EQ(makeClientConfig(given, OptionReader()).readTimeoutMs, expected) << given;
    EXPECT_EQ(makeClientConfig(given, static_cast<const settings::SettingsTable*>(nullptr)).readTimeoutMs,
              expected)
        << given;
    EXPECT_EQ(creathttp(given, nullptr)->config().readTimeoutMs, expected) << given;
  }
}

TEST(ClientConfigTest, ProxyOptionsAreNotReadWithoutUseproxy) {
  FakeOptions opts;
  opts.values = {{Set::useproxy, "0"}, {Set::proxyport, "not a port"}, {Set::proxyserver, "127.0.0.1"}};
  ClientConfig config = makeClientConfig(0, opts.reader());
  // With useproxy "0" only useproxy is read, so the invalid proxyport causes no setupError.
  EXPECT_EQ(opts.reads, std::vector<Set>{Set::useproxy});
  EXPECT_TRUE(config.setupError.empty());
  EXPECT_EQ(config.proxy.kind, ProxyConfig::Kind::none);
}

TEST(ClientConfigTest, ProxyKindsAndCredentials) {
  FakeOptions opts;
  opts.values = {{Set::useproxy, "1"},     {Set::proxytype, "1"}, {Set::proxyserver, "127.0.0.1"},
                 {Set::proxyport, "3128"}, {Set::proxyuser, "u"}, {Set::proxypass, "p w"}};
  ClientConfig http = makeClientConfig(1000, opts.reader());
  EXPECT_TRUE(http.setupError.empty());
  EXPECT_EQ(http.proxy.kind, ProxyConfig::Kind::http);
  EXPECT_EQ(http.proxy.host, "127.0.0.1");
  EXPECT_EQ(http.proxy.port, 3128);
  EXPECT_EQ(http.proxy.user, "u");
  EXPECT_EQ(http.proxy.password, "p w");

  // proxytype "1" gives http and "0" gives socks5; the user and a password containing a space pass
  // through unchanged.
  opts.values[Set::proxytype] = "0";
  EXPECT_EQ(makeClientConfig(1000, opts.reader()).proxy.kind, ProxyConfig::Kind::socks5);
}

TEST(ClientConfigTest, UnusableProxyOptionsFailTheSetUp) {
  // Rejected ports include empty text, stray characters, signs, hex, decimals, 0, anything above
  // 65535 and values far past it.
  const char* badPorts[] = {"", "abc", "80a", "8 0", "-1", "0", "65536", "99999999999", "+80", "0x50", "1.5"};
  for (const char* port : badPorts) {
    FakeOptions opts;
    opts.values = {{Set::useproxy, "1"}, {Set::proxyserver, "127.0.0.1"}, {Set::proxyport, port}};
    EXPECT_FALSE(makeClientConfig(0, opts.reader()).setupError.empty()) << "port: '" << port << "'";
  }
  FakeOptions noHost;
  // A host of only a space counts as missing.
  noHost.values = {{Set::useproxy, "1"}, {Set::proxyserver, " "}, {Set::proxyport, "8080"}};
  EXPECT_FALSE(makeClientConfig(0, noHost.reader()).setupError.empty());
}

TEST(ClientConfigTest, PortParsing) {
  EXPECT_EQ(parsePort("1"), 1);
  EXPECT_EQ(parsePort("65535"), 65535);
  // Surrounding spaces are trimmed and a leading zero is accepted.
  EXPECT_EQ(parsePort(" 8080 "), 8080);
  EXPECT_EQ(parsePort("08080"), 8080);
  EXPECT_FALSE(parsePort("123456"));
}

// The table's file lives inside the temporary folder; setting useproxy back to "0" makes the bad
// port irrelevant again.
TEST(ClientConfigTest, ReadsTheSettingsTable) {
  test::TempProgramFolder dir;
  settings::SettingsTable table(dir / "config/set.ini", dir / "key");
  table.setText(settings::useproxy, "1");
  table.setText(settings::proxytype, "0");
  table.setText(settings::proxyserver, "127.0.0.1");
  table.setText(settings::proxyport, "1080");
  ClientConfig config = makeClientConfig(0, &table);
  EXPECT_TRUE(config.setupError.empty());
  EXPECT_EQ(config.proxy.kind, ProxyConfig::Kind::socks5);
  EXPECT_EQ(config.proxy.port, 1080);

  table.setText(settings::proxyport, "x");
  EXPECT_FALSE(makeClientConfig(0, &table).setupError.empty());
  table.setText(settings::useproxy, "0");
  EXPECT_TRUE(makeClientConfig(0, &table).setupError.empty());
}

}  // namespace
}  // namespace tml::net
