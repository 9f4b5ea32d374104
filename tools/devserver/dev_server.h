#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "portal.h"
#include "service.h"
#include "sites.h"
#include "updates.h"

namespace httplib {
class Server;
}

namespace tml::devserver {

struct DevServerOptions {
  std::filesystem::path root;
  int port = kDemoPort;  // 0: a free port
  int books = 2;
  int chapters = 24;
  long packVersion = 1;
  std::filesystem::path updates;  // not empty: serve program updates from this folder
  int updatesDelayMs = 0;         // wait per 16 KiB of an update file
};

// The whole dev server: one HTTP server per site address (127.0.0.1 also
// answers the service scripts), all on the same port, each on its own thread.
class DevServer {
 public:
  DevServer();
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Binds, writes the rule pack into the state folder and starts serving.
  bool start(const DevServerOptions& options, std::string* error);
  void stop();

  const DevSites& sites() const { return *m_sites; }
  const Service& service() const { return *m_service; }
  std::string serviceUrl() const { return m_sites->baseUrl(SiteKind::gbk); }

 private:
  bool bindAll(int wanted, int& port);

  std::vector<std::unique_ptr<httplib::Server>> m_servers;
  std::vector<std::thread> m_threads;
  std::unique_ptr<DevSites> m_sites;
  std::unique_ptr<Service> m_service;
  std::unique_ptr<Portal> m_portal;
  std::unique_ptr<Updates> m_updates;
};

}  // namespace tml::devserver
