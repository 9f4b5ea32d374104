#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "options/proxy_test.h"
#include "support/http_server.h"
#include "support/proxy_process.h"
#include "support/temp_dir.h"

namespace tml::options {
namespace {

class ProxyTestButton : public ::testing::Test {
 protected:
  void SetUp() override {
    m_server.get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>\xB2\xE2\xCA\xD4 marker-ok</html>", "text/html");  // "测试" in GBK
    });
  }
  std::unique_ptr<test::ProxyProcess> startTinyproxy() {
    const std::string program = test::findProgram("tinyproxy");
    if (program.empty()) return nullptr;
    m_port = test::closedPort();
    m_dir.write("tinyproxy.conf", "Port " + std::to_string(m_port) +
                                      "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 10\n"
                                      "LogLevel Critical\nBasicAuth reader s3cret\n");
    return std::make_unique<test::ProxyProcess>(
        program, std::vector<std::string>{"-d", "-c", (m_dir / "tinyproxy.conf").string()}, m_port);
  }
  OptionsForm form(const std::string& port, const std::string& pass) const {
    OptionsForm f;
    f.useproxy = false;  // the test goes through the proxy whether or not it is on
    f.proxytype = 1;
    f.proxyserver = "127.0.0.1";
    f.proxyport = port;
    f.proxyuser = "reader";
    f.proxypass = pass;
    return f;
  }

  test::HttpServer m_server;
  test::TempProgramFolder m_dir;
  int m_port = 0;
};

TEST_F(ProxyTestButton, FetchesTheTestPageThroughTheFieldsAsTyped) {
  auto proxy = startTinyproxy();
  if (!proxy) GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps installs it)";
  ASSERT_TRUE(proxy->ready()) << "tinyproxy did not start";
  const std::string url = m_server.url("/page");
  const std::string port = std::to_string(m_port);

  EXPECT_TRUE(testProxy(form(port, "s3cret"), url, "marker-ok", 5000));
  EXPECT_TRUE(testProxy(form(port, "s3cret"), url, "测试", 5000));  // a Chinese marker in a GBK page
  EXPECT_FALSE(testProxy(form(port, "s3cret"), url, "absent", 5000));
  m_server.clearRequests();
  EXPECT_FALSE(testProxy(form(port, "wrong"), url, "marker-ok", 5000));
  EXPECT_FALSE(testProxy(form(port + "x", "s3cret"), url, "marker-ok", 5000));
  OptionsForm socks = form(port, "s3cret");
  socks.proxytype = 0;  // tinyproxy does not speak SOCKS5
  EXPECT_FALSE(testProxy(socks, url, "marker-ok", 5000));
  EXPECT_EQ(m_server.requestCount(), 0u);  // no failed test reached the page

  m_dir.write("config/install.ini", "[install]\r\nproxytesturl=" + url + "\r\nproxytestmarker=marker-ok\r\n");
  EXPECT_EQ(testProxyNotice(form(port, "s3cret"), m_dir / "config/install.ini"), "测试成功！");
  EXPECT_EQ(testProxyNotice(form(port, "wrong"), m_dir / "config/install.ini"), "测试失败！");

  proxy->stop();
  EXPECT_FALSE(testProxy(form(port, "s3cret"), url, "marker-ok", 5000));
}

TEST_F(ProxyTestButton, WithoutATestPageOrServerTheTestFailsWithoutTraffic) {
  const std::string url = m_server.url("/page");
  OptionsForm f = form("8080", "p");
  EXPECT_FALSE(testProxy(f, "", "marker-ok", 5000));
  f.proxyserver = " ";
  EXPECT_FALSE(testProxy(f, url, "marker-ok", 5000));
  EXPECT_EQ(testProxyNotice(form("8080", "p"), m_dir / "config/install.ini"),
            "测试失败！");  // no install.ini
  EXPECT_EQ(m_server.requestCount(), 0u);
}

}  // namespace
}  // namespace tml::options
