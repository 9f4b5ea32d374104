/*
 * Runs HttpClient and opurl through real proxy programs started for each test, configured through
 * the proxy entries of a SettingsTable. ProxyTest provides a local server with /echo, which
 * reports the Via header, and /form, which echoes the posted body, plus a settings table in a
 * temporary folder. useProxy writes the proxy settings, and fetch builds a new client with
 * creathttp on every call, so each change applies to the next fetch. Subclasses start a proxy on a
 * free port and skip the test when the program is not found; a stopped or refusing proxy must give
 * a failure with no request reaching the server.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "net/http_client.h"
#include "net/page_fetch.h"
#include "settings/settings_table.h"
#include "support/http_server.h"
#include "support/proxy_process.h"
#include "support/temp_dir.h"

namespace tml::net {
namespace {

using test::HttpServer;
constexpr int kTimeout = 5000;

using test::findProgram;
using test::ProxyProcess;

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_server.get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("via:" + req.get_header_value("Via"), "text/plain");
    });
    m_server.post("/form", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("form:" + req.body, "text/plain");
    });
  }

  // Turns the proxy on and stores each value as text; the port is converted here, so a non-numeric
  // port can only be set afterwards with setText.
  void useProxy(const std::string& type, int port, const std::string& user, const std::string& pass) {
    m_settings.setText(settings::useproxy, "1");
    m_settings.setText(settings::proxytype, type);
    m_settings.setText(settings::proxyserver, "127.0.0.1");
    m_settings.setText(settings::proxyport, std::to_string(port));
    m_settings.setText(settings::proxyuser, user);
    m_settings.setText(settings::proxypass, pass);
  }

  // Builds a fresh client each time so that the latest settings are read.
  FetchResult fetch(const std::string& path) {
    return creathttp(kTimeout, &m_settings)->get(m_server.url(path));
  }

  HttpServer m_server;
  test::TempProgramFolder m_dir;
  settings::SettingsTable m_settings{m_dir / "config/set.ini", m_dir / "key"};
};

class TinyproxyTest : public ProxyTest {
 protected:
  std::unique_ptr<ProxyProcess> start(const std::string& user, const std::string& pass) {
    std::string program = findProgram("tinyproxy");
    if (program.empty()) return nullptr;
    // Takes a port nothing listens on, for the proxy to listen on.
    m_port = test::closedPort();
    m_dir.write("tinyproxy.conf", "Port " + std::to_string(m_port) +
                                      "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 10\n"
                                      "LogLevel Critical\nBasicAuth " +
                                      user + " " + pass + "\n");
    return std::make_unique<ProxyProcess>(
        program, std::vector<std::string>{"-d", "-c", (m_dir / "tinyproxy.conf").string()}, m_port);
  }
  int m_port = 0;
};

// The HTTP proxy names itself in the Via header it adds, so finding its name in the echo proves
// the request went through it. Form encoding is the same as for a direct request. A wrong password
// fails without reaching the server, and once the proxy is stopped the result is proxyFailed, with
// no direct fallback.
TEST_F(TinyproxyTest, RequestsGoThroughTheProxyWithBasicAuthentication) {
  auto proxy = start("reader", "s3cret");
  if (!proxy) GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps installs it)";
  ASSERT_TRUE(proxy->ready()) << "tinyproxy did not start";

  useProxy("1", m_port, "reader", "s3cret");
  FetchResult r = fetch("/echo");
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_NE(r.body.find("tinyproxy"), std::string::npos) << r.body;  // its Via header
  EXPECT_NE(opurl(m_server.url("/echo"), "", kTimeout, &m_settings, nullptr).find("tinyproxy"),
            std::string::npos);
  EXPECT_EQ(opurl(m_server.url("/form"), "a=\xCA\xE9\r\nb=1", kTimeout, &m_settings, nullptr),
            "form:a=%CA%E9&b=1&");
  for (const auto& req : m_server.requests()) EXPECT_FALSE(req.hasHeader("User-Agent"));

  // The same proxy refuses a wrong password; nothing reaches the server.
  m_server.clearRequests();
  useProxy("1", m_port, "reader", "wrong");
  EXPECT_FALSE(fetch("/echo").ok());
  EXPECT_EQ(opurl(m_server.url("/echo"), "", kTimeout, &m_settings, nullptr), "");
  EXPECT_EQ(m_server.requestCount(), 0u);

  // Requests really depend on the proxy: without it they fail.
  useProxy("1", m_port, "reader", "s3cret");
  proxy->stop();
  EXPECT_EQ(fetch("/echo").status, FetchStatus::proxyFailed);
  EXPECT_EQ(m_server.requestCount(), 0u);
}

class MicrosocksTest : public ProxyTest {
 protected:
  // Appends the credential arguments after the listen address and port.
  std::unique_ptr<ProxyProcess> start(std::vector<std::string> auth) {
    std::string program = findProgram("microsocks");
    if (program.empty()) return nullptr;
    m_port = test::closedPort();
    std::vector<std::string> args{"-i", "127.0.0.1", "-p", std::to_string(m_port)};
    args.insert(args.end(), auth.begin(), auth.end());
    return std::make_unique<ProxyProcess>(program, args, m_port);
  }
  int m_port = 0;
};

// SOCKS5 adds no Via header, so "via:" with nothing after it shows that the request passed through
// unchanged. After the proxy stops, requests fail with proxyFailed.
TEST_F(MicrosocksTest, RequestsGoThroughSocks5) {
  auto proxy = start({});
  if (!proxy) GTEST_SKIP() << "microsocks is not installed (scripts/install-deps installs it)";
  ASSERT_TRUE(proxy->ready()) << "microsocks did not start";

  useProxy("0", m_port, "", "");
  FetchResult r = fetch("/echo");
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_EQ(r.body, "via:");  // SOCKS passes the request through untouched
  EXPECT_EQ(opurl(m_server.url("/form"), "k=v w", kTimeout, &m_settings, nullptr), "form:k=v+w");

  proxy->stop();
  closeIdleConnections();  // a kept tunnel would otherwise outlive its proxy
  m_server.clearRequests();
  EXPECT_EQ(fetch("/echo").status, FetchStatus::proxyFailed);
  EXPECT_EQ(m_server.requestCount(), 0u);
}

// A wrong password, empty credentials and an unknown user are each refused with proxyFailed. Only
// the first, successful fetch reaches the server, hence a count of 1.
TEST_F(MicrosocksTest, Socks5UserAndPassword) {
  auto proxy = start({"-u", "reader", "-P", "s3cret"});
  if (!proxy) GTEST_SKIP() << "microsocks is not installed (scripts/install-deps installs it)";
  ASSERT_TRUE(proxy->ready()) << "microsocks did not start";

  useProxy("0", m_port, "reader", "s3cret");
  FetchResult r = fetch("/echo");
  EXPECT_TRUE(r.ok()) << r.detail;

  const std::pair<const char*, const char*> refused[] = {{"reader", "wrong"}, {"", ""}, {"other", "s3cret"}};
  for (auto [user, pass] : refused) {
    useProxy("0", m_port, user, pass);
    EXPECT_EQ(fetch("/echo").status, FetchStatus::proxyFailed) << "user '" << user << "'";
    EXPECT_EQ(opurl(m_server.url("/echo"), "", kTimeout, &m_settings, nullptr), "");
  }
  EXPECT_EQ(m_server.requestCount(), 1u);
}

// With the proxy on, the port "80x" makes every request fail with setupFailed before anything is
// sent, while opurl still sets webpath. With the proxy off, a bad server name and port are ignored
// and the direct fetch succeeds.
TEST_F(ProxyTest, NonNumericPortFailsEveryRequestOnlyWhenTheProxyIsOn) {
  useProxy("1", 8080, "u", "p");
  m_settings.setText(settings::proxyport, "80x");
  std::unique_ptr<HttpClient> client = creathttp(kTimeout, &m_settings);
  EXPECT_EQ(client->get(m_server.url("/echo")).status, FetchStatus::setupFailed);
  EXPECT_EQ(client->postForm(m_server.url("/form"), "a=1").status, FetchStatus::setupFailed);
  EXPECT_EQ(client->getText(m_server.url("/echo")), "");
  std::string webpath;
  EXPECT_EQ(opurl(m_server.url("/d/echo"), "", kTimeout, &m_settings, &webpath), "");
  EXPECT_EQ(webpath, m_server.url("/d/"));
  EXPECT_EQ(m_server.requestCount(), 0u);

  // With the proxy off the same garbage is never looked at.
  m_settings.setText(settings::useproxy, "0");
  m_settings.setText(settings::proxyserver, "no such proxy");
  EXPECT_EQ(opurl(m_server.url("/echo"), "", kTimeout, &m_settings, nullptr), "via:");
  EXPECT_EQ(m_server.requestCount(), 1u);
}

}  // namespace
}  // namespace tml::net
