#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <stdexcept>

namespace tml::test {

std::string RecordedRequest::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

HttpServer::HttpServer(bool keepAlive) {
  if (!keepAlive) m_server.set_keep_alive_max_count(1);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
  m_server.Get(".*", handler);
  m_server.Post(".*", handler);
  m_server.Put(".*", handler);
  m_server.Delete(".*", handler);
  m_server.Patch(".*", handler);
  m_server.Options(".*", handler);
  m_port = m_server.bind_to_any_port("127.0.0.1");
  if (m_port <= 0) throw std::runtime_error("test http server: cannot bind 127.0.0.1");
  m_thread = std::thread([this] {
    m_server.listen_after_bind();
    m_ended = true;
  });
  // stop() only takes effect once the accept loop runs, so the destructor
  // must not be able to call it earlier.
  while (!m_server.is_running() && !m_ended) std::this_thread::yield();
  if (m_ended) {
    m_thread.join();
    throw std::runtime_error("test http server: listen failed");
  }
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_stopCv.notify_all();
  m_server.stop();
  if (m_thread.joinable()) m_thread.join();
}

std::string HttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::string HttpServer::url(std::string_view path) const { return baseUrl() + std::string(path); }

void HttpServer::get(std::string pathRegex, Handler handler) {
  addRoute("GET", std::move(pathRegex), std::move(handler));
}

void HttpServer::post(std::string pathRegex, Handler handler) {
  addRoute("POST", std::move(pathRegex), std::move(handler));
}

void HttpServer::getBody(std::string pathRegex, std::string body, std::string contentType) {
  get(std::move(pathRegex),
      [body = std::move(body), contentType = std::move(contentType)](
          const httplib::Request&, httplib::Response& res) { res.set_content(body, contentType.c_str()); });
}

void HttpServer::getDrip(std::string pathRegex, std::string body, std::chrono::milliseconds interval) {
  get(std::move(pathRegex),
      [this, body = std::move(body), interval](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(
            // Not a text type: the server would compress it and send it all at the end.
            "application/octet-stream", [this, body, interval](size_t offset, httplib::DataSink& sink) {
              if (offset >= body.size()) {
                sink.done();
                return true;
              }
              if (!sink.write(body.data() + offset, 1)) return false;
              std::unique_lock lock(m_mutex);
              return !m_stopCv.wait_for(lock, interval, [this] { return m_stopping; });
            });
      });
}

void HttpServer::addRoute(std::string method, std::string pathRegex, Handler handler) {
  std::lock_guard lock(m_mutex);
  m_routes.push_back({std::move(method), std::move(pathRegex), std::move(handler)});
}

std::vector<RecordedRequest> HttpServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

std::size_t HttpServer::requestCount() const {
  std::lock_guard lock(m_mutex);
  return m_requests.size();
}

void HttpServer::clearRequests() {
  std::lock_guard lock(m_mutex);
  m_requests.clear();
}

void HttpServer::stallUntilStopped() {
  std::unique_lock lock(m_mutex);
  m_stopCv.wait(lock, [this] { return m_stopping; });
}

void HttpServer::dispatch(const httplib::Request& req, httplib::Response& res) {
  Handler handler;
  {
    std::lock_guard lock(m_mutex);
    RecordedRequest rec{req.method, req.path, {}, req.headers, req.body, req.remote_addr};
    if (auto q = req.target.find('?'); q != std::string::npos) rec.query = req.target.substr(q + 1);
    m_requests.push_back(std::move(rec));
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
      if (it->method == req.method && std::regex_match(req.path, std::regex(it->pattern))) {
        handler = it->handler;
        break;
      }
    }
  }
  if (!handler) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  handler(req, res);
}

SilentServer::SilentServer() {
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_fd, 16) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (m_fd >= 0) ::close(m_fd);
    throw std::runtime_error("silent server: cannot listen on 127.0.0.1");
  }
  m_port = ntohs(addr.sin_port);
}

SilentServer::~SilentServer() { ::close(m_fd); }

std::string SilentServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

int closedPort() {
  // Bind to a free port and close it again without listening; nothing else on
  // loopback picks the same port up in the short time a test needs it.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  if (fd >= 0) ::close(fd);
  if (port == 0) throw std::runtime_error("closedPort: cannot bind 127.0.0.1");
  return port;
}

}  // namespace tml::test
