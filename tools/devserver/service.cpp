#include "service.h"

#include <httplib.h>

#include <charconv>

#include "fs/atomic_file.h"
#include "rules/rule_pack.h"
#include "search_pages.h"
#include "text/codec.h"

namespace tml::devserver {
namespace {

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

}  // namespace

std::string siteRulesForPort(int port) {
  const std::string demo = ":" + std::to_string(kDemoPort) + "</wk>";
  return replaceAll(std::string(demoSiteRules()), demo, ":" + std::to_string(port) + "</wk>");
}

Service::Service(std::filesystem::path root, const DevSites& sites, long packVersion)
    : m_root(std::move(root)), m_sites(sites), m_packVersion(packVersion) {}

bool Service::preparePack(std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(packFile().parent_path(), ec);
  const std::string pack =
      rules::buildPack({searchRulesForPort(m_sites.port()), siteRulesForPort(m_sites.port())});
  if (!ec) ec = fs::writeFileAtomic(packFile(), pack);
  if (ec && error) *error = packFile().string() + ": " + ec.message();
  return !ec;
}

std::string Service::packUrl() const { return m_sites.baseUrl(SiteKind::gbk) + "download/bookset.dat"; }

std::string Service::setReply(std::string_view stv) const {
  long have = 0;
  auto [p, ec] = std::from_chars(stv.data(), stv.data() + stv.size(), have);
  if (ec != std::errc() || p != stv.data() + stv.size()) have = 0;
  if (have < m_packVersion) {
    return "<si>" + std::to_string(m_packVersion) + "</si><st>" + packUrl() + "</st>";
  }
  return text::utf8ToGbk("<nothing>规则包已是最新版本</nothing>");
}

void Service::install(httplib::Server& server) const {
  server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(m_sites.indexHtml(), "text/html; charset=utf-8");
  });
  server.Get("/tmlf_set.php", [this](const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("tmlfv") || !req.has_param("stv")) {
      res.status = 400;
      res.set_content("missing tmlfv or stv", "text/plain");
      return;
    }
    res.set_content(setReply(req.get_param_value("stv")), "text/html; charset=gbk");
  });
  server.Get("/download/bookset.dat", [this](const httplib::Request&, httplib::Response& res) {
    std::string bytes;
    if (!fs::readFile(packFile(), bytes)) {
      res.status = 404;
      return;
    }
    res.set_content(bytes, "application/octet-stream");
  });
}

}  // namespace tml::devserver
