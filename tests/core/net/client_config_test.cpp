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
  opts.values = {
      {settings::useproxy, "0"}, {settings::proxyport, "not a port"}, {settings::proxyserver, "127.0.0.1"}};
  ClientConfig config = makeClientConfig(0, opts.reader());
  EXPECT_EQ(opts.reads, std::vector<Set>{settings::useproxy});
  EXPECT_TRUE(config.setupError.empty());
  EXPECT_EQ(config.proxy.kind, ProxyConfig::Kind::none);
}

TEST(ClientConfigTest, ProxyKindsAndCredentials) {
  FakeOptions opts;
  opts.values = {
      {settings::useproxy, "1"},     {settings::proxytype, "1"}, {settings::proxyserver, "127.0.0.1"},
      {settings::proxyport, "3128"}, {settings::proxyuser, "u"}, {settings::proxypass, "p w"}};
  ClientConfig http = makeClientConfig(1000, opts.reader());
  EXPECT_TRUE(http.setupError.empty());
  EXPECT_EQ(http.proxy.kind, ProxyConfig::Kind::http);
  EXPECT_EQ(http.proxy.host, "127.0.0.1");
  EXPECT_EQ(http.proxy.port, 3128);
  EXPECT_EQ(http.proxy.user, "u");
  EXPECT_EQ(http.proxy.password, "p w");

  opts.values[settings::proxytype] = "0";
  EXPECT_EQ(makeClientConfig(1000, opts.reader()).proxy.kind, ProxyConfig::Kind::socks5);
}

TEST(ClientConfigTest, UnusableProxyOptionsFailTheSetUp) {
  const char* badPorts[] = {"", "abc", "80a", "8 0", "-1", "0", "65536", "99999999999", "+80", "0x50", "1.5"};
  for (const char* port : badPorts) {
    FakeOptions opts;
    opts.values = {
        {settings::useproxy, "1"}, {settings::proxyserver, "127.0.0.1"}, {settings::proxyport, port}};
    EXPECT_FALSE(makeClientConfig(0, opts.reader()).setupError.empty()) << "port: '" << port << "'";
  }
  FakeOptions noHost;
  noHost.values = {{settings::useproxy, "1"}, {settings::proxyserver, " "}, {settings::proxyport, "8080"}};
  EXPECT_FALSE(makeClientConfig(0, noHost.reader()).setupError.empty());
}

TEST(ClientConfigTest, PortParsing) {
  EXPECT_EQ(parsePort("1"), 1);
  EXPECT_EQ(parsePort("65535"), 65535);
  EXPECT_EQ(parsePort(" 8080 "), 8080);
  EXPECT_EQ(parsePort("08080"), 8080);
  EXPECT_FALSE(parsePort("123456"));
}

TEST(ClientConfigTest, ReadsTheSettingsTable) {
  test::TempProgramFolder dir;
  settings::SettingsTable table(dir / "config/set.ini", dir / "key");
  table.set(settings::useproxy, "1");
  table.set(settings::proxytype, "0");
  table.set(settings::proxyserver, "127.0.0.1");
  table.set(settings::proxyport, "1080");
  ClientConfig config = makeClientConfig(0, &table);
  EXPECT_TRUE(config.setupError.empty());
  EXPECT_EQ(config.proxy.kind, ProxyConfig::Kind::socks5);
  EXPECT_EQ(config.proxy.port, 1080);

  table.set(settings::proxyport, "x");
  EXPECT_FALSE(makeClientConfig(0, &table).setupError.empty());
  table.set(settings::useproxy, "0");
  EXPECT_TRUE(makeClientConfig(0, &table).setupError.empty());
}

}  // namespace
}  // namespace tml::net
