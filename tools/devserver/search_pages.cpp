#include "search_pages.h"

#include <httplib.h>

#include "service.h"
#include "text/codec.h"
#include "text/html.h"

namespace tml::devserver {
namespace {

struct Found {
  int book;
  std::string name;
  std::string author;
  std::string latest;
};

std::vector<Found> findBooks(const DevSites& sites, SiteKind kind, bool byAuthor,
                             const std::string& keyUtf8) {
  std::vector<Found> out;
  if (keyUtf8.empty()) return out;
  for (int b = 1; b <= sites.books(); ++b) {
    Found f{b, sites.bookName(kind, b), sites.authorName(kind, b),
            sites.chapterName(kind, b, sites.chapters())};
    if ((byAuthor ? f.author : f.name).find(keyUtf8) != std::string::npos) out.push_back(std::move(f));
  }
  return out;
}

std::string gbkPage(const DevSites& sites, bool byAuthor, const std::string& key) {
  std::string h =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />"
      "<title>搜索结果_笔墨书阁</title></head>\n<body>\n<table class=\"grid\">\n"
      "<tr><th>文章名称</th><th>最新章节</th><th>作者</th></tr>\n";
  for (const Found& f : findBooks(sites, SiteKind::gbk, byAuthor, key)) {
    const std::string folder = "book/" + std::to_string(f.book) + "/";
    h += "<tr><td class=\"odd\"><a href=\"" + folder + "index.html\">" + text::escapeHtml(f.name) +
         "</a></td><td class=\"even\"><a href=\"" + folder + std::to_string(sites.chapters()) + ".html\">" +
         text::escapeHtml(f.latest) + "</a></td><td class=\"odd\">" + text::escapeHtml(f.author) +
         "</td></tr>\n";
  }
  h += "</table>\n</body></html>\n";
  return text::utf8ToGbk(h);
}

std::string utf8Page(const DevSites& sites, bool byAuthor, const std::string& key) {
  std::string h =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>搜索 - 云阅小说网</title></head>\n"
      "<body>\n<ul class=\"results\">\n";
  for (const Found& f : findBooks(sites, SiteKind::utf8, byAuthor, key)) {
    h += "<li class=\"result\"><a class=\"name\" href=\"" + sites.tocUrl(SiteKind::utf8, f.book) + "\">" +
         text::escapeHtml(f.name) + "</a> <span class=\"author\">作者：" + text::escapeHtml(f.author) +
         "</span> <span class=\"last\">最新：" + text::escapeHtml(f.latest) + "</span></li>\n";
  }
  h += "</ul>\n</body></html>\n";
  return h;
}

std::string jsPage(const DevSites& sites, bool byAuthor, const std::string& key) {
  // A sidebar outside the results block carries a look-alike entry that the
  // rule's cut must drop.
  std::string h =
      "<html><head><title>青灯文学 搜索</title></head>\n<body>\n"
      "<div class=\"side\"><p class=\"b\"> <b> " +
      text::escapeHtml(key) +
      " </b> | <em> 推荐 </em> | <u> 无 </u> | <a href=\"/js/book/0/\">推荐</a></p></div>\n"
      "<div id=\"results\">\n";
  for (const Found& f : findBooks(sites, SiteKind::js, byAuthor, key)) {
    h += "<p class=\"b\"> <b> " + text::escapeHtml(f.name) + " </b> | <em> " + text::escapeHtml(f.author) +
         " </em> | <u> " + text::escapeHtml(f.latest) + " </u> | <a href=\"/js/book/" +
         std::to_string(f.book) + "/index.html\">目录</a></p>\n";
  }
  h += "</div>\n</body></html>\n";
  return text::utf8ToGbk(h);
}

}  // namespace

void addSearchRoutes(httplib::Server& server, const DevSites& sites, SiteKind kind) {
  switch (kind) {
    case SiteKind::gbk:
      server.Get("/gbk/search.php", [&sites](const httplib::Request& req, httplib::Response& res) {
        const bool byAuthor = req.get_param_value("searchtype") == "author";
        const std::string key = text::gbkToUtf8(req.get_param_value("searchkey"));
        res.set_content(gbkPage(sites, byAuthor, key), "text/html; charset=gbk");
      });
      break;
    case SiteKind::utf8:
      server.Get("/utf8/search", [&sites](const httplib::Request& req, httplib::Response& res) {
        const bool byAuthor = req.get_param_value("by") == "author";
        res.set_content(utf8Page(sites, byAuthor, req.get_param_value("q")), "text/html; charset=utf-8");
      });
      break;
    case SiteKind::js:
      server.Get("/js/so.php", [&sites](const httplib::Request& req, httplib::Response& res) {
        const bool byAuthor = req.get_param_value("t") == "2";
        res.set_content(jsPage(sites, byAuthor, req.get_param_value("k")), "text/html; charset=gbk");
      });
      break;
  }
}

std::string searchRulesForPort(int port) {
  std::string rules(demoSearchRules());
  const std::string from = ":" + std::to_string(kDemoPort) + "/";
  const std::string to = ":" + std::to_string(port) + "/";
  for (std::size_t pos = 0; (pos = rules.find(from, pos)) != std::string::npos; pos += to.size())
    rules.replace(pos, from.size(), to);
  return rules;
}

}  // namespace tml::devserver
