#pragma once

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "accounts.h"
#include "portal.h"
#include "service.h"
#include "sites.h"
#include "skin_gallery.h"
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
  // Site pages answer only requests that came through a proxy (with a Via
  // header); the service scripts answer everyone.
  bool proxyOnly = false;
  // When > 0, the first request for this chapter's page (any site, any book)
  // waits until GET /__release on 127.0.0.1; see ChapterHold.
  int holdChapter = 0;
  std::filesystem::path updates;  // not empty: serve program updates from this folder
  int updatesDelayMs = 0;         // wait per 16 KiB of an update file
  // Every response waits this long first (each request on its own thread, so
  // requests still overlap), to stand in for a distant site.
  int latencyMs = 0;
  // When > 0, every N-th request to an address is answered 429 with
  // "Retry-After: 1", as a site that throttles does.
  int throttleEvery = 0;
  // When > 0, each address answers this many chapter pages, then serves
  // softBlockPage with a 200 instead of every later one, as a site that
  // throttles without saying so does (gbk and utf8 sites).
  int softBlockAfter = 0;
  SoftBlockPage softBlockPage = SoftBlockPage::throttle;
  // Not empty: the arrival of every request goes to this file as a line
  // "MICROSECONDS\tADDRESS\tPATH" (a steady clock, so lines of one run compare;
  // appended, so the file can be emptied while the server runs).
  std::filesystem::path requestLog;
  // Accounts made at start, as name and password.
  std::vector<std::pair<std::string, std::string>> users;
};

// Where the request log goes; shared by the addresses' server threads.
class RequestLog {
 public:
  RequestLog() = default;
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;
  bool open(const std::filesystem::path& path);
  void arrived(const std::string& address, const std::string& path);

 private:
  std::mutex m_mutex;
  std::FILE* m_file = nullptr;
};

// Keeps one chapter page from being answered until released, so a test can act
// while a download is known to be in the middle of a book. On the hold the
// server prints "held\tPATH" on stdout.
class ChapterHold {
 public:
  explicit ChapterHold(int chapter) : m_chapter(chapter) {}
  int chapter() const { return m_chapter; }
  // Blocks the first caller until release(); every later one passes at once.
  void hold(const std::string& path);
  void release();

 private:
  const int m_chapter;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_used = false;
  bool m_released = false;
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
  Accounts& accounts() { return *m_accounts; }
  const SkinGallery& skins() const { return *m_skins; }
  std::string serviceUrl() const { return m_sites->baseUrl(SiteKind::gbk); }

 private:
  bool bindAll(int wanted, int& port);

  std::vector<std::unique_ptr<httplib::Server>> m_servers;
  std::vector<std::thread> m_threads;
  std::unique_ptr<DevSites> m_sites;
  std::unique_ptr<Service> m_service;
  std::unique_ptr<Portal> m_portal;
  std::unique_ptr<SkinGallery> m_skins;
  std::unique_ptr<Accounts> m_accounts;
  std::unique_ptr<RequestLog> m_requestLog;
  std::unique_ptr<ChapterHold> m_hold;
  std::unique_ptr<Updates> m_updates;
};

}  // namespace tml::devserver
