#include "support/http_server.h"

#include <gtest/gtest.h>

#include <thread>

namespace tml::test {
namespace {

// The helper is shared by every subsystem's tests, so its own promises are
// checked once here with a plain httplib client.
TEST(HttpServerTest, RoutesRecordAndMiss) {
  HttpServer server;
  server.getBody("/a/.*", "route a");
  server.post("/form", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("got " + req.body, "text/plain");
  });
  httplib::Client client("127.0.0.1", server.port());
  auto r1 = client.Get("/a/x.html?k=v");
  ASSERT_TRUE(r1);
  EXPECT_EQ(r1->body, "route a");
  auto r2 = client.Post("/form", "x=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(r2);
  EXPECT_EQ(r2->body, "got x=1");
  auto r3 = client.Get("/nothing");
  ASSERT_TRUE(r3);
  EXPECT_EQ(r3->status, 404);

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].path, "/a/x.html");
  EXPECT_EQ(reqs[0].query, "k=v");
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].body, "x=1");
  EXPECT_EQ(reqs[1].header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(reqs[0].remoteAddr, "127.0.0.1");
}

TEST(HttpServerTest, DestructorReleasesStalledHandlers) {
  std::thread client;
  {
    HttpServer server;
    server.get("/stall", [&server](const httplib::Request&, httplib::Response& res) {
      server.stallUntilStopped();
      res.set_content("late", "text/plain");
    });
    client = std::thread([port = server.port()] {
      httplib::Client c("127.0.0.1", port);
      c.Get("/stall");
    });
    while (server.requestCount() == 0) std::this_thread::yield();
  }  // must return although the handler never answered on its own
  client.join();
}

}  // namespace
}  // namespace tml::test
