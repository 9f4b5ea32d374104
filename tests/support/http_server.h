#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tml::test {

// One request as the server saw it, for tests that check what a client sent.
struct RecordedRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // the raw text after "?", empty when none
  httplib::Headers headers;
  std::string body;
  std::string remoteAddr;

  bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string header(const std::string& name) const;
};

// A cpp-httplib server on 127.0.0.1 with a free port, serving from its own
// thread from construction on. Routes may be added at any time, also while
// requests run; a path is matched in full against each route's regular
// expression, the newest route first. Unmatched requests get 404.
// The destructor wakes every handler blocked in stallUntilStopped(), stops
// the server and joins its thread.
// Connections are closed after each response unless keepAlive is on: the
// server waits for idle kept-alive connections when it stops (up to 5 s),
// which only tests of connection reuse should pay for.
class HttpServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit HttpServer(bool keepAlive = false);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return m_port; }
  // "http://127.0.0.1:<port>", no trailing "/".
  std::string baseUrl() const;
  // baseUrl() + path; path should begin with "/".
  std::string url(std::string_view path) const;

  void get(std::string pathRegex, Handler handler);
  void post(std::string pathRegex, Handler handler);
  // Shorthands: a fixed body with status 200.
  void getBody(std::string pathRegex, std::string body, std::string contentType = "text/html");
  // A server that drips: the body one byte every interval, so that no read
  // time-out ever fires. Stops early when the server is being destroyed.
  void getDrip(std::string pathRegex, std::string body, std::chrono::milliseconds interval);

  // Every request received so far, oldest first.
  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  void clearRequests();

  // For handlers that must not answer: blocks until the server is being
  // destroyed. Returns at once when it already is.
  void stallUntilStopped();

 private:
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
  };
  void dispatch(const httplib::Request& req, httplib::Response& res);
  void addRoute(std::string method, std::string pathRegex, Handler handler);

  httplib::Server m_server;
  int m_port = 0;
  std::atomic<bool> m_ended{false};
  std::thread m_thread;

  mutable std::mutex m_mutex;
  std::vector<Route> m_routes;
  std::vector<RecordedRequest> m_requests;
  bool m_stopping = false;
  std::condition_variable m_stopCv;
};

// A TCP port on 127.0.0.1 that accepts connections (the kernel completes the
// handshake) but never reads or answers: for "server never answers" cases.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return m_port; }
  std::string url(std::string_view path) const;

 private:
  int m_fd = -1;
  int m_port = 0;
};

// A loopback port that nothing listens on (connections are refused).
int closedPort();

}  // namespace tml::test
