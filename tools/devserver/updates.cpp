/*
 * Answers the update-check, update-list and updater queries and serves update files, rereading the
 * folder on every request. Versions become integers through versionNumber, and a reply offers
 * something only when the folder's number is higher. Reply URLs point back at the /updates/ route,
 * which sends a file whole or, with a positive delay, in paced pieces.
 */
#include "updates.h"

#include <httplib.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "fs/atomic_file.h"

namespace tml::devserver {
namespace {

// A missing file gives no lines, which every caller treats as nothing to offer. A trailing \r is
// dropped so that CRLF files parse the same way.
std::vector<std::string> readLines(const std::filesystem::path& file) {
  std::string bytes;
  std::vector<std::string> out;
  if (!fs::readFile(file, bytes)) return out;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// A trailing tab adds no empty cell: "a\tb\t" gives {a, b}.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string part; std::getline(in, part, '\t');) out.push_back(part);
  return out;
}

std::string digitsOf(std::string_view version) {
  std::string out;
  for (char c : version) {
    if (c != '.') out += c;
  }
  return out;
}

// Versions compare as the numbers their digits form; anything else is older.
long long versionNumber(std::string_view digits) {
  // The 15-digit cap keeps n within long long. Example: "1.10" gives 110, which is above 19 from
  // "1.9". -1 is below every valid number, so two invalid versions compare equal and nothing is
  // offered.
  if (digits.empty() || digits.size() > 15) return -1;
  long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Confines paths to m_dir by refusing absolute paths and any . or .. segment. Empty segments, as
// in a//b, pass.
bool safeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::istringstream in{std::string(path)};
  for (std::string part; std::getline(in, part, '/');) {
    if (part == ".." || part == ".") return false;
  }
  return true;
}

}  // namespace

Updates::Updates(std::filesystem::path dir, std::string serviceUrl, int chunkDelayMs)
    : m_dir(std::move(dir)), m_serviceUrl(std::move(serviceUrl)), m_chunkDelayMs(chunkDelayMs) {}

bool Updates::newerThan(std::string_view asked) const {
  const auto lines = readLines(m_dir / "list.txt");
  if (lines.empty()) return false;
  // tmlfv is compared as sent, without digitsOf, so a dotted value counts as -1 and always looks
  // older.
  return versionNumber(asked) < versionNumber(digitsOf(lines[0]));
}

std::string Updates::checkupReply(std::string_view tmlfv) const {
  return newerThan(tmlfv) ? "<p>[up]</p>" : "<p>none</p>";
}

std::string Updates::listReply(std::string_view tmlfv) const {
  if (!newerThan(tmlfv)) return "<nothing/>";
  const auto lines = readLines(m_dir / "list.txt");
  std::string out = "<mtmlfv>" + lines[0] + "</mtmlfv>\r\n";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto cells = splitTabs(lines[i]);
    if (cells.size() < 2) continue;
    // Example: "tml.exe\texe\tbin/tml.exe" yields name tml.exe, type exe and URL
    // <service>updates/bin/tml.exe. Lines with fewer than two cells, such as blank ones, are
    // skipped.
    const std::string& path = cells.size() > 2 ? cells[2] : cells[0];
    out += "<upx><nm>" + cells[0] + "</nm><ur>" + fileUrl(path) + "</ur><tp>" + cells[1] + "</tp></upx>\r\n";
  }
  return out;
}

std::string Updates::updaterReply(std::string_view upv) const {
  const auto lines = readLines(m_dir / "updater.txt");
  if (lines.empty()) return "<nothing/>";
  const auto cells = splitTabs(lines[0]);
  // cells[0] is used without digitsOf, so a dot in updater.txt's version makes it -1 and nothing
  // is offered.
  if (cells.size() < 2 || versionNumber(upv) >= versionNumber(cells[0])) return "<nothing/>";
  return "<ui>" + cells[0] + "</ui><up>" + fileUrl(cells[1]) + "</up>";
}

void Updates::install(httplib::Server& server) const {
  server.Get("/tmlf_checkup.php", [this](const httplib::Request& req, httplib::Response& res) {
    res.set_content(checkupReply(req.get_param_value("tmlfv")), "text/html");
  });
  server.Get("/tmlf_checkupxx.php", [this](const httplib::Request& req, httplib::Response& res) {
    res.set_content(listReply(req.get_param_value("tmlfv")), "text/html");
  });
  server.Get("/tmlf_update.php", [this](const httplib::Request& req, httplib::Response& res) {
    res.set_content(updaterReply(req.get_param_value("upv")), "text/html");
  });
  server.Get(R"(/updates/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string rel = req.matches[1];
    // Shared ownership keeps the bytes alive for the content provider after this handler returns.
    auto bytes = std::make_shared<std::string>();
    if (!safeRelative(rel) || !fs::readFile(m_dir / rel, *bytes)) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    if (m_chunkDelayMs <= 0) {
      res.set_content(*bytes, "application/octet-stream");
      return;
    }
    const int delay = m_chunkDelayMs;
    // httplib calls the provider again at each new offset. Each call sleeps and then writes at
    // most 16 KiB, so a 40 KiB file takes three calls and three delays.
    res.set_content_provider(bytes->size(), "application/octet-stream",
                             [bytes, delay](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                               const std::size_t n = std::min<std::size_t>(length, 16 * 1024);
                               return sink.write(bytes->data() + offset, n);
                             });
  });
}

}  // namespace tml::devserver
