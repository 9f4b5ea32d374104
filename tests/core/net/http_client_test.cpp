/*
 * Exercises the HTTP fetch layer against a local test server, through HttpClient's get, getText
 * and postForm, through opurl, which turns a page into one line and reports its base address, and
 * through fetchPage, which reports a FetchStatus. Each test registers routes on an HttpServer,
 * fetches through a client built by makeClient, then checks the FetchResult fields and the
 * requests the server recorded. Every failure checked here comes back with its own status and an
 * empty body, never partial data. Tests that use kept-alive servers call closeIdleConnections so
 * that pooled connections do not outlive the server.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <string>

#include "net/http_client.h"
#include "net/page_fetch.h"
#include "support/http_server.h"

namespace tml::net {
namespace {

using test::HttpServer;

// Long enough never to fire on a working request, short enough that the
// tests which expect a time-out end quickly.
constexpr int kGenerous = 10000;
// Serves as the read time-out and, in the drip test, as the overall deadline, so each stalled
// handler below costs these tests only about this long.
constexpr int kShort = 300;

// Uses an empty OptionReader, so no proxy settings apply and only the time-out varies between
// clients.
HttpClient makeClient(int timeoutMs = kGenerous) {
  return HttpClient(makeClientConfig(timeoutMs, OptionReader()));
}

// Writes the whole stream in one deflate call with Z_FINISH into a buffer of deflateBound bytes;
// windowBits 15 + 16 asks zlib for a gzip wrapper, matching the Content-Encoding: gzip header that
// the routes below send.
std::string gzip(const std::string& data) {
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // Trims the buffer down to the bytes deflate actually produced.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// 书页 in GBK and in UTF-8, with line breaks of every kind.
const std::string kGbkPage = "<p>\xCA\xE9\xD2\xB3</p>\r\n<br>\n\x81\x40\r";
// Uses the same markup as the GBK page; the mix of \r\n, lone \n and lone \r lets the opurl tests
// check every kind of line break.
const std::string kUtf8Page = "<p>\xE4\xB9\xA6\xE9\xA1\xB5</p>\r\n<br>\n\xEF\xBC\x81\r";

// The declared charset must not matter: bodies, including NUL and 0xFF bytes, come back unchanged,
// so the client neither transcodes nor rewrites line endings.
TEST(HttpClientTest, BodiesComeBackByteForByte) {
  HttpServer server;
  server.getBody("/gbk.html", kGbkPage, "text/html; charset=gbk");
  server.getBody("/utf8.html", kUtf8Page, "text/html; charset=utf-8");
  // Passes an explicit length of 5 so that the embedded NUL stays in the string; built from a
  // plain literal alone, the string would stop at it.
  server.getBody("/bin", std::string("\x00\xFF\r\n\x01", 5), "application/octet-stream");
  HttpClient client = makeClient();
  for (const std::string& body : {kGbkPage, kUtf8Page}) {
    std::string path = body == kGbkPage ? "/gbk.html" : "/utf8.html";
    FetchResult r = client.get(server.url(path));
    ASSERT_TRUE(r.ok()) << path << ": " << r.detail;
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.httpStatus, 200);
    EXPECT_EQ(r.finalUrl, server.url(path));
    EXPECT_EQ(client.getText(server.url(path)), body);
  }
  EXPECT_EQ(client.get(server.url("/bin")).body, std::string("\x00\xFF\r\n\x01", 5));
}

// opurl drops every \r and \n and nothing else, so "a\r\nb\nc" becomes "abc" and a page made only
// of line breaks becomes empty. The arguments are empty form data (a GET), timeout 0, no settings
// table and no base out-parameter.
TEST(OpurlTest, PageBecomesOneLineWithBytesUnchanged) {
  HttpServer server;
  server.getBody("/gbk.html", kGbkPage);
  server.getBody("/utf8.html", kUtf8Page);
  server.getBody("/abc", "a\r\nb\nc");
  server.getBody("/crlf", "\r\n\n\r");
  EXPECT_EQ(opurl(server.url("/gbk.html"), "", 0, nullptr, nullptr), "<p>\xCA\xE9\xD2\xB3</p><br>\x81\x40");
  EXPECT_EQ(opurl(server.url("/utf8.html"), "", 0, nullptr, nullptr),
            "<p>\xE4\xB9\xA6\xE9\xA1\xB5</p><br>\xEF\xBC\x81");
  EXPECT_EQ(opurl(server.url("/abc"), "", 0, nullptr, nullptr), "abc");
  EXPECT_EQ(opurl(server.url("/crlf"), "", 0, nullptr, nullptr), "");
}

// webpath is derived from the address alone, cut after its last slash: base + "/x/y.html" gives
// base + "/x/". This happens even when the connection is refused and even for an ftp address that
// is never fetched, while the result stays empty.
TEST(OpurlTest, BaseTrackingSetsWebpathBeforeAnyTraffic) {
  // Nothing listens on this port, so the connection is refused.
  const int port = test::closedPort();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::string webpath = "old";
  EXPECT_EQ(opurl(base + "/x/y.html", "", kGenerous, nullptr, &webpath), "");
  EXPECT_EQ(webpath, base + "/x/");

  // Also when the address is never fetched at all.
  EXPECT_EQ(opurl("ftp://p.q/x/y.html", "", 0, nullptr, &webpath), "");
  EXPECT_EQ(webpath, "ftp://p.q/x/");

  HttpServer server;
  server.getBody("/a/b/c.html", "page");
  // For a page that is fetched, the base follows the requested address: "/a/b/c.html" gives
  // "/a/b/".
  EXPECT_EQ(opurl(server.url("/a/b/c.html"), "", 0, nullptr, &webpath), "page");
  EXPECT_EQ(webpath, server.url("/a/b/"));
}

// The base comes from the requested path, not from where a redirect lands: "/old/p" ends at
// "/new/q.html", yet the base is "/old/". The body "a\r\nb\n" comes back as "ab", so fetchPage
// joins lines as opurl does. Errors, time-outs and cancellation all leave the body empty but still
// set the base.
TEST(FetchPageTest, KeepsTheOutcomeTracksTheBaseAndHonoursLimitsAndCancel) {
  HttpServer server;
  server.get("/old/p",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new/q.html"); });
  server.getBody("/new/q.html", "a\r\nb\n");
  server.get("/gone/x", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server.get("/stall/x",
             [&server](const httplib::Request&, httplib::Response&) { server.stallUntilStopped(); });
  std::atomic<bool> cancelled{true};

  struct Case {
    const char* path;
    int readTimeoutMs;
    const std::atomic<bool>* cancel;
    FetchStatus status;
    const char* body;
    const char* base;
    const char* finalPath;  // null: not looked at
  };
  const Case cases[] = {
      {"/old/p", kGenerous, nullptr, FetchStatus::ok, "ab", "/old/", "/new/q.html"},
      {"/gone/x", kGenerous, nullptr, FetchStatus::httpError, "", "/gone/", nullptr},
      {"/stall/x", kShort, nullptr, FetchStatus::timedOut, "", "/stall/", nullptr},
      {"/new/q.html", kGenerous, &cancelled, FetchStatus::cancelled, "", "/new/", nullptr},
  };
  for (const Case& c : cases) {
    // Starts as "old" so that each check proves fetchPage overwrote it.
    std::string base = "old";
    FetchOptions options;
    options.limits.readTimeoutMs = c.readTimeoutMs;
    options.cancel = c.cancel;
    options.base = &base;
    // Clears the recorded requests so that requestCount covers only the current case.
    server.clearRequests();
    const FetchResult r = fetchPage(server.url(c.path), options);
    EXPECT_EQ(r.status, c.status) << c.path << ": " << r.detail;
    EXPECT_EQ(r.body, c.body) << c.path;
    EXPECT_EQ(base, server.url(c.base)) << c.path;
    if (c.finalPath) EXPECT_EQ(r.finalUrl, server.url(c.finalPath)) << c.path;
    if (c.cancel) EXPECT_EQ(server.requestCount(), 0u) << "a cancelled fetch sends nothing";
  }
}

// The read time-out is 600000 ms, so only the cancel flag can end the wait. The handler raises the
// flag only after the request has arrived, so cancellation happens mid-request. webpath still
// becomes the server root plus "/".
TEST(OpurlTest, TheCancelFlagEndsAFetchThatWouldOutlastTheReadTimeOut) {
  HttpServer server;
  std::atomic<bool> stop{false};
  // Without the flag this page would take far longer than the read time-out
  // allows a client to wait, yet never trip it.
  server.get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    stop = true;
    server.stallUntilStopped();
    res.set_content("late", "text/plain");
  });
  std::string webpath;
  EXPECT_EQ(opurl(server.url("/slow"), "", 600000, nullptr, &webpath, &stop), "");
  EXPECT_EQ(webpath, server.baseUrl() + "/");
}

// Form data holds one name=value field per line, split on \r\n. Spaces become "+", high bytes
// become uppercase %XX escapes, and "=" is kept. With several lines every field, the last
// included, is followed by "&"; a single line is sent without one. Empty data turns the request
// into a GET with no body and no Content-Type.
TEST(OpurlTest, FormFieldsArePostedWithTheByteWiseEncoding) {
  HttpServer server;
  server.post("/login",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("<ok>", "text/plain"); });
  // A GET route on the same path shows which method each call used.
  server.getBody("/login", "got a GET");

  EXPECT_EQ(opurl(server.url("/login"), "user=Tom Li\r\nbookname=\xCA\xE9", 0, nullptr, nullptr), "<ok>");
  EXPECT_EQ(opurl(server.url("/login"), "user=Tom Li", 0, nullptr, nullptr), "<ok>");
  EXPECT_EQ(opurl(server.url("/login"), "", 0, nullptr, nullptr), "got a GET");

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].body, "user=Tom+Li&bookname=%CA%E9&");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(reqs[1].body, "user=Tom+Li");
  EXPECT_EQ(reqs[2].method, "GET");
  EXPECT_EQ(reqs[2].body, "");
  EXPECT_FALSE(reqs[2].hasHeader("Content-Type"));
}

// 4xx and 5xx answers count as httpError. httpStatus keeps the code but the error page body is
// dropped, and getText and opurl both return empty.
TEST(HttpClientTest, ErrorStatusesAreFailuresWithoutBody) {
  HttpServer server;
  for (int status : {404, 500, 403}) {
    std::string path = "/status" + std::to_string(status);
    server.get(path, [status](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content("error page body", "text/html");
    });
    FetchResult r = makeClient().get(server.url(path));
    EXPECT_EQ(r.status, FetchStatus::httpError) << status;
    EXPECT_EQ(r.httpStatus, status);
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(makeClient().getText(server.url(path)), "");
    EXPECT_EQ(opurl(server.url(path), "", 0, nullptr, nullptr), "");
  }
}

TEST(HttpClientTest, OnlyHttpAndHttpsAddressesAreFetchedInAnyLetterCase) {
  HttpServer server;
  server.getBody("/x", "x");
  server.post("/x",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
  HttpClient client = makeClient();
  // The scheme is case-insensitive: a book address typed "HTTP://" must update.
  for (const char* scheme : {"http://", "HTTP://", "Http://", "hTtP://"}) {
    const std::string url = scheme + hostPort + "/x";
    FetchResult r = client.get(url);
    EXPECT_TRUE(r.ok()) << url << ": " << r.detail;
    EXPECT_EQ(r.body, "x") << url;
    EXPECT_TRUE(client.postForm(url, "a=1").ok()) << url;
  }
  // A capital "HTTPS://" is tried too (and fails here only because the server speaks plain HTTP).
  EXPECT_NE(client.get("HTTPS://" + hostPort + "/x").status, FetchStatus::badAddress);
  const std::size_t fetched = server.requestCount();

  const std::string bad[] = {"",
                             hostPort + "/x",
                             "ftp://" + hostPort + "/x",
                             "file:///etc/hostname",
                             "about:blank",
                             " http://" + hostPort + "/x",
                             "HTTPX://" + hostPort + "/x",
                             "http:/" + hostPort + "/x"};
  for (const std::string& url : bad) {
    EXPECT_EQ(client.get(url).status, FetchStatus::badAddress) << url;
    EXPECT_EQ(client.postForm(url, "a=1").status, FetchStatus::badAddress) << url;
  }
  EXPECT_EQ(server.requestCount(), fetched);
}

// Unsafe bytes in the path are percent-encoded before sending: a space becomes %20 and each high
// byte becomes %XX. finalUrl shows the encoded form, while the handler echoes the path the server
// decoded.
TEST(HttpClientTest, UnsafeAddressBytesAreSentPercentEncoded) {
  HttpServer server;
  // Uses a regex route that matches any path and echoes it back.
  server.get("/.*", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.path, "text/plain");
  });
  // A rule may build an address with a space and GBK bytes in it.
  FetchResult r = makeClient().get(server.url("/a b/\xCA\xE9.html"));
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_EQ(r.body, "/a b/\xCA\xE9.html");  // the server decodes the escapes back to the same bytes
  EXPECT_EQ(r.finalUrl, server.url("/a%20b/%CA%E9.html"));
}

// Neither a User-Agent nor an Expect header goes out, for a GET or for a form POST.
TEST(HttpClientTest, NoUserAgentHeaderIsSent) {
  HttpServer server;
  server.getBody("/x", "x");
  server.post("/p",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("p", "text/plain"); });
  HttpClient client = makeClient();
  ASSERT_TRUE(client.get(server.url("/x")).ok());
  ASSERT_TRUE(client.postForm(server.url("/p"), "a=1").ok());
  for (const auto& req : server.requests()) {
    EXPECT_FALSE(req.hasHeader("User-Agent")) << req.method << " " << req.header("User-Agent");
    EXPECT_FALSE(req.hasHeader("Expect"));
  }
}

// The limit counts redirects: /hop/10 needs ten and arrives, /hop/11 needs eleven and fails. Odd
// hops use 302 and even hops 301, so both codes are followed.
TEST(HttpClientTest, RedirectsAreFollowedUpToTen) {
  HttpServer server;
  // /hop/N redirects to /hop/N-1 until /hop/0, which answers.
  server.get("/hop/([0-9]+)", [](const httplib::Request& req, httplib::Response& res) {
    // substr(5) skips the five characters of "/hop/", leaving the number.
    int n = std::stoi(req.path.substr(5));
    if (n == 0) {
      res.set_content("arrived", "text/plain");
    } else {
      res.set_redirect("/hop/" + std::to_string(n - 1), n % 2 ? 302 : 301);
    }
  });
  // A page that redirects to itself ends as tooManyRedirects instead of looping forever.
  server.get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });

  FetchResult ten = makeClient().get(server.url("/hop/10"));
  ASSERT_TRUE(ten.ok()) << ten.detail;
  EXPECT_EQ(ten.body, "arrived");
  EXPECT_EQ(ten.finalUrl, server.url("/hop/0"));
  EXPECT_EQ(opurl(server.url("/hop/3"), "", 0, nullptr, nullptr), "arrived");

  EXPECT_EQ(makeClient().get(server.url("/hop/11")).status, FetchStatus::tooManyRedirects);
  EXPECT_EQ(makeClient().get(server.url("/loop")).status, FetchStatus::tooManyRedirects);
  EXPECT_EQ(opurl(server.url("/loop"), "", 0, nullptr, nullptr), "");
}

// A redirect to any scheme other than http or https gives redirectRefused with an empty body.
TEST(HttpClientTest, RedirectToOtherSchemesIsRefused) {
  HttpServer server;
  for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/x"}) {
    server.get("/to/target",
               [target](const httplib::Request&, httplib::Response& res) { res.set_redirect(target); });
    FetchResult r = makeClient().get(server.url("/to/target"));
    EXPECT_EQ(r.status, FetchStatus::redirectRefused) << target;
    EXPECT_EQ(r.body, "");
  }
}

// A cookie set by a response is sent on that request's redirects, so /check sees session=abc. It
// is dropped afterwards, both for the same HttpClient and between opurl calls.
TEST(HttpClientTest, CookiesLiveForOneRequestAndItsRedirects) {
  // Kept-alive connections so that the second request may reuse the first
  // one's connection: cookies must not travel with it.
  HttpServer server(true);
  server.get("/login", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "session=abc; Path=/");
    res.set_redirect("/check");
  });
  server.get("/check", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("cookie:" + req.get_header_value("Cookie"), "text/plain");
  });

  HttpClient client = makeClient();
  EXPECT_EQ(client.get(server.url("/login")).body, "cookie:session=abc");
  EXPECT_EQ(client.get(server.url("/check")).body, "cookie:");
  EXPECT_EQ(opurl(server.url("/login"), "", 0, nullptr, nullptr), "cookie:session=abc");
  EXPECT_EQ(opurl(server.url("/check"), "", 0, nullptr, nullptr), "cookie:");
  closeIdleConnections();  // lets the server stop without waiting for idle connections
}

// Checks reuse through the client port the server sees. Two separate clients on one thread report
// the same port, so the pool is shared beyond a single HttpClient. After closeIdleConnections, a
// new connection reports a different port.
TEST(HttpClientTest, ConnectionsAreReusedWithinAThread) {
  HttpServer server(true);
  server.get("/peer", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(req.remote_port), "text/plain");
  });
  std::string first = makeClient().getText(server.url("/peer"));
  std::string second = makeClient().getText(server.url("/peer"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  closeIdleConnections();
  EXPECT_NE(makeClient().getText(server.url("/peer")), first);
  closeIdleConnections();
}

// Tests two ways of stalling: /slow sends headers and a first chunk and then stops, while /silent
// never answers. Both end as timedOut with an empty body, so the partial "<html>" is never
// returned. The POST path is checked as well.
TEST(HttpClientTest, StallingServersFailAfterTheReadTimeout) {
  HttpServer server;
  server.get("/slow", [&server](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/html", [&server](size_t, httplib::DataSink& sink) {
      sink.write("<html>", 6);
      server.stallUntilStopped();
      return false;
    });
  });
  auto silent = [&server](const httplib::Request&, httplib::Response& res) {
    server.stallUntilStopped();
    res.set_content("too late", "text/plain");
  };
  server.get("/silent", silent);
  server.post("/silent", silent);
  FetchResult slow = makeClient(kShort).get(server.url("/slow"));
  EXPECT_EQ(slow.status, FetchStatus::timedOut);
  EXPECT_EQ(slow.body, "");
  EXPECT_EQ(makeClient(kShort).get(server.url("/silent")).status, FetchStatus::timedOut);
  EXPECT_EQ(opurl(server.url("/slow"), "", kShort, nullptr, nullptr), "");
  EXPECT_EQ(makeClient(kShort).postForm(server.url("/silent"), "a=1").status, FetchStatus::timedOut);
}

// Here the read time-out stays generous and the overall deadline is kShort. A time-out of 0 and a
// default FetchLimits both fall back to kDefaultDeadlineMs.
TEST(HttpClientTest, ADrippingServerFailsAtTheDeadline) {
  HttpServer server;
  // A byte every 100 ms never trips the read time-out; at that pace the page
  // would take 6.5 s, the deadline ends the request long before.
  server.getDrip("/drip", std::string(65, 'x'), std::chrono::milliseconds(100));
  HttpClient client(makeClientConfig(FetchLimits{kGenerous, kShort}, nullptr));
  FetchResult r = client.get(server.url("/drip"));
  EXPECT_EQ(r.status, FetchStatus::timedOut);
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(makeClientConfig(0, OptionReader()).deadlineMs, ClientConfig::kDefaultDeadlineMs);
  EXPECT_EQ(makeClientConfig(FetchLimits{}, nullptr).deadlineMs, ClientConfig::kDefaultDeadlineMs);
}

// The connection is accepted but the request is never read, so the fetch times out rather than
// failing to connect. opurl still sets webpath to "/d/".
TEST(HttpClientTest, AServerThatAcceptsButNeverReadsTimesOut) {
  test::SilentServer silent;
  std::string webpath;
  EXPECT_EQ(makeClient(kShort).get(silent.url("/x")).status, FetchStatus::timedOut);
  EXPECT_EQ(opurl(silent.url("/d/x.html"), "", kShort, nullptr, &webpath), "");
  EXPECT_EQ(webpath, silent.url("/d/"));
}

TEST(HttpClientTest, RefusedConnectionsFail) {
  const std::string url = "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/x";
  EXPECT_EQ(makeClient().get(url).status, FetchStatus::connectFailed);
}

// The cap is inclusive: a body of exactly the cap succeeds, and one byte fewer in the cap gives
// tooLarge with an empty body. Both a Content-Length body and a chunked body sent in 4096-byte
// pieces are checked.
TEST(HttpClientTest, BodiesOverTheCapFail) {
  HttpServer server;
  const std::string big(100000, 'x');
  server.getBody("/big", big, "application/octet-stream");
  server.get("/big-chunked", [&big](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "application/octet-stream", [&big](size_t offset, httplib::DataSink& sink) {
          // offset counts the bytes already sent; once it reaches 100000 the stream is closed.
          if (offset >= big.size()) {
            sink.done();
            return true;
          }
          sink.write(big.data() + offset, std::min<size_t>(4096, big.size() - offset));
          return true;
        });
  });
  for (const char* path : {"/big", "/big-chunked"}) {
    HttpClient exact = makeClient();
    exact.setMaxBodyBytes(big.size());
    EXPECT_EQ(exact.get(server.url(path)).body.size(), big.size()) << path;
    HttpClient under = makeClient();
    under.setMaxBodyBytes(big.size() - 1);
    FetchResult r = under.get(server.url(path));
    EXPECT_EQ(r.status, FetchStatus::tooLarge) << path;
    EXPECT_EQ(r.body, "");
  }
}

// The cap applies to the decoded size. The gzip page decodes back to its original bytes, and the
// request advertised gzip in Accept-Encoding. The bomb inflates to 8 MiB against a 1 MiB cap, so
// it gives tooLarge. A time-out of 0 yields the default cap.
TEST(HttpClientTest, CompressedBodiesAreDecodedAndBombsStopAtTheCap) {
  HttpServer server;
  const std::string page = "<p>" + std::string(5000, 'a') + "\xCA\xE9</p>";
  const std::string pageGz = gzip(page);
  // A few KiB on the wire, 8 MiB once inflated: far under the cap as sent,
  // far over it as decoded.
  const std::size_t cap = 1u << 20;
  // 8 * cap is 8 MiB of zero bytes, which compress to a few KiB.
  const std::string bomb = gzip(std::string(8 * cap, '\0'));
  auto gzRoute = [](const std::string& bytes) {
    return [&bytes](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(bytes, "application/octet-stream");
    };
  };
  server.get("/page", gzRoute(pageGz));
  server.get("/bomb", gzRoute(bomb));

  HttpClient client = makeClient();
  client.setMaxBodyBytes(cap);
  FetchResult r = client.get(server.url("/page"));
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_EQ(r.body, page);
  EXPECT_NE(server.requests().back().header("Accept-Encoding").find("gzip"), std::string::npos);

  EXPECT_EQ(client.get(server.url("/bomb")).status, FetchStatus::tooLarge);
  EXPECT_EQ(makeClientConfig(0, OptionReader()).maxBodyBytes, ClientConfig::kDefaultMaxBodyBytes);
}

// The flag is honoured while the request waits and before a new one is sent. The first get is
// cancelled mid-request, the second never connects, so the server counts exactly one request.
TEST(HttpClientTest, TheCancelFlagEndsARequest) {
  HttpServer server;
  std::atomic<bool> stop{false};
  server.get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    stop = true;  // the user presses stop while the request waits
    server.stallUntilStopped();
    res.set_content("late", "text/plain");
  });
  HttpClient client = makeClient();
  client.setCancelFlag(&stop);
  EXPECT_EQ(client.get(server.url("/stall")).status, FetchStatus::cancelled);
  // Once set, nothing more is sent.
  EXPECT_EQ(client.get(server.url("/stall")).status, FetchStatus::cancelled);
  EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
}  // namespace tml::net
