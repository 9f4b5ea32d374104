#include "dev_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "compression.h"
#include "search_pages.h"

namespace tml::devserver {
namespace {

constexpr std::size_t kServerThreads = 24;

// Whether path is the page of chapter `chapter` of some book of the site.
bool isChapterPage(const DevSites& sites, SiteKind kind, const std::string& path, int chapter) {
  const std::size_t hostPart = sites.baseUrl(kind).size() - 1;  // keeps the path's leading "/"
  for (int book = 1; book <= sites.books(); ++book) {
    if (sites.chapterUrl(kind, book, chapter).substr(hostPart) == path) return true;
  }
  return false;
}

// A site's response, compressed as the client accepts. It goes out through a
// content provider of known length, which the HTTP library sends as it is (a
// plain body would be compressed again by the library, at its slowest
// setting; its post-routing handler comes too late to change that).
void sendPage(const httplib::Request& req, httplib::Response& res, std::string body,
              const std::string& contentType) {
  const std::string encoding = chooseEncoding(req.get_header_value("Accept-Encoding"));
  if (!encoding.empty()) {
    body = compressBody(body, encoding);
    res.set_header("Content-Encoding", encoding);
  }
  res.set_header("Vary", "Accept-Encoding");
  auto shared = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(shared->size(), contentType,
                           [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(shared->data() + offset, length);
                           });
}

void addSiteRoutes(httplib::Server& server, const DevSites& sites, SiteKind kind, bool proxyOnly,
                   ChapterHold* hold, int softBlockAfter, SoftBlockPage softBlockPage) {
  const std::string prefix = "/" + siteInfos()[static_cast<int>(kind)].slug + "/book/";
  auto chaptersServed = std::make_shared<std::atomic<long>>(0);
  server.Get(prefix + R"(.*)", [&sites, kind, proxyOnly, hold, softBlockAfter, softBlockPage, chaptersServed](
                                   const httplib::Request& req, httplib::Response& res) {
    if (proxyOnly && !req.has_header("Via")) {
      res.status = 403;
      res.set_content("only through a proxy", "text/plain");
      return;
    }
    if (hold && isChapterPage(sites, kind, req.path, hold->chapter())) hold->hold(req.path);
    if (softBlockAfter > 0) {
      auto block = sites.softBlockPage(kind, req.path, softBlockPage);
      if (block && chaptersServed->fetch_add(1) >= softBlockAfter) {
        sendPage(req, res, std::move(block->body), block->contentType);
        return;
      }
    }
    auto page = sites.page(kind, req.path);
    if (!page) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    sendPage(req, res, std::move(page->body), page->contentType);
  });
}

// Every request's arrival goes to the request log, when there is one; latency
// and throttling apply to every request an address gets, before any route;
// each address counts its own requests.
void addPreRouting(httplib::Server& server, const std::string& address, int latencyMs, int throttleEvery,
                   RequestLog* log) {
  if (latencyMs <= 0 && throttleEvery <= 0 && !log) return;
  auto counter = std::make_shared<std::atomic<long>>(0);
  server.set_pre_routing_handler(
      [address, latencyMs, throttleEvery, counter, log](const httplib::Request& req, httplib::Response& res) {
        if (log) log->arrived(address, req.path);
        if (req.path == "/__release") return httplib::Server::HandlerResponse::Unhandled;
        if (latencyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latencyMs));
        if (throttleEvery > 0 && counter->fetch_add(1) % throttleEvery == throttleEvery - 1) {
          res.status = 429;
          res.set_header("Retry-After", "1");
          sendPage(req, res, "too many requests", "text/plain");
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
}

}  // namespace

bool RequestLog::open(const std::filesystem::path& path) {
  m_file = std::fopen(path.c_str(), "a");
  // One line per write: a reader sees every request that has arrived.
  if (m_file) std::setvbuf(m_file, nullptr, _IOLBF, 4096);
  return m_file != nullptr;
}

RequestLog::~RequestLog() {
  if (m_file) std::fclose(m_file);
}

void RequestLog::arrived(const std::string& address, const std::string& path) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  std::lock_guard lock(m_mutex);
  std::fprintf(m_file, "%lld\t%s\t%s\n", static_cast<long long>(us), address.c_str(), path.c_str());
}

void ChapterHold::hold(const std::string& path) {
  std::unique_lock lock(m_mutex);
  if (m_used) return;
  m_used = true;
  std::cout << "held\t" << path << std::endl;
  m_cv.wait(lock, [this] { return m_released; });
}

void ChapterHold::release() {
  {
    std::lock_guard lock(m_mutex);
    m_released = true;
  }
  m_cv.notify_all();
}

DevServer::DevServer() = default;

DevServer::~DevServer() { stop(); }

// With port 0 the first address picks a free port and the others take the
// same one; should another program hold it there, all are closed and a new
// port is tried.
bool DevServer::bindAll(int wanted, int& port) {
  for (int attempt = 0; attempt < (wanted == 0 ? 20 : 1); ++attempt) {
    m_servers.clear();
    for (std::size_t i = 0; i < siteInfos().size(); ++i) {
      m_servers.push_back(std::make_unique<httplib::Server>());
      // Headers and body go out as separate writes; without this each page
      // waits for the client's delayed acknowledgement (tens of milliseconds).
      m_servers.back()->set_tcp_nodelay(true);
      // As many requests per kept connection as a common web server allows
      // (the library's own limit of five would reconnect all the time).
      m_servers.back()->set_keep_alive_max_count(100);
      // Enough threads that several clients downloading at once with kept
      // connections (and a delay per response) are served side by side.
      m_servers.back()->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    }
    int p = wanted;
    bool ok = true;
    for (std::size_t i = 0; i < m_servers.size() && ok; ++i) {
      const std::string& host = siteInfos()[i].host;
      if (p == 0) {
        p = m_servers[i]->bind_to_any_port(host);
        ok = p > 0;
      } else {
        ok = m_servers[i]->bind_to_port(host, p);
      }
    }
    if (ok) {
      port = p;
      return true;
    }
    for (auto& s : m_servers) s->stop();
  }
  m_servers.clear();
  return false;
}

bool DevServer::start(const DevServerOptions& options, std::string* error) {
  int port = 0;
  if (!bindAll(options.port, port)) {
    if (error) *error = "cannot listen on port " + std::to_string(options.port);
    return false;
  }
  m_sites = std::make_unique<DevSites>(port, options.books, options.chapters);
  m_service = std::make_unique<Service>(options.root, *m_sites, options.packVersion);
  m_portal = std::make_unique<Portal>(*m_sites);
  m_skins = std::make_unique<SkinGallery>(*m_sites);
  m_accounts = std::make_unique<Accounts>(options.root);
  if (!m_service->preparePack(error)) {
    m_servers.clear();
    return false;
  }
  for (const auto& [name, password] : options.users) {
    std::string why;
    // An account kept in the state folder from an earlier run is fine as it is.
    if (!m_accounts->registerUser(name, password, &why) && !m_accounts->checkPassword(name, password)) {
      if (error) *error = "cannot create user " + name + ": " + why;
      m_servers.clear();
      return false;
    }
  }
  if (!options.requestLog.empty()) {
    m_requestLog = std::make_unique<RequestLog>();
    if (!m_requestLog->open(options.requestLog)) {
      if (error) *error = "cannot write the request log " + options.requestLog.string();
      m_servers.clear();
      return false;
    }
  }
  if (options.holdChapter > 0) {
    m_hold = std::make_unique<ChapterHold>(options.holdChapter);
    m_servers[0]->Get("/__release", [hold = m_hold.get()](const httplib::Request&, httplib::Response& res) {
      hold->release();
      res.set_content("released", "text/plain");
    });
  }
  for (std::size_t i = 0; i < m_servers.size(); ++i) {
    addSiteRoutes(*m_servers[i], *m_sites, siteInfos()[i].kind, options.proxyOnly, m_hold.get(),
                  options.softBlockAfter, options.softBlockPage);
    addSearchRoutes(*m_servers[i], *m_sites, siteInfos()[i].kind);
    addPreRouting(*m_servers[i], siteInfos()[i].host, options.latencyMs, options.throttleEvery,
                  m_requestLog.get());
  }
  m_service->install(*m_servers[0]);
  m_portal->install(*m_servers[0]);
  m_skins->install(*m_servers[0]);
  if (!options.updates.empty()) {
    m_updates = std::make_unique<Updates>(options.updates, serviceUrl(), options.updatesDelayMs);
    m_updates->install(*m_servers[0]);
  }
  m_accounts->install(*m_servers[0]);
  for (auto& s : m_servers) m_threads.emplace_back([server = s.get()] { server->listen_after_bind(); });
  // A stop before a server runs its loop would be lost, so wait for the loops.
  for (auto& s : m_servers) {
    while (!s->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void DevServer::stop() {
  // A held request would keep its server thread, and so the stop, waiting.
  if (m_hold) m_hold->release();
  for (auto& s : m_servers) s->stop();
  for (auto& t : m_threads) t.join();
  m_threads.clear();
  m_servers.clear();
}

}  // namespace tml::devserver
