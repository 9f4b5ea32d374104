/*
 * Serves the demo book portal on one HTTP server: a page listing each site, a new-book ranking for
 * each site, and a notices reply. Pages are built as UTF-8 strings and converted to GBK by
 * install's helper, which is why pageHead declares a GBK charset. Each ranking row carries an
 * about:blank link whose bracketed parameters, escaped by commandValue, name a book and its
 * table-of-contents URL.
 */
#include "portal.h"

#include <httplib.h>

#include "text/codec.h"
#include "text/html.h"

namespace tml::devserver {
namespace {

const char* kStyle =
    "<style>body{font-family:\"WenQuanYi Micro Hei\",\"Noto Sans CJK SC\",sans-serif;margin:24px 32px;"
    "color:#333;background:#fafaf7}h1{font-size:22px;color:#7a4b1e;border-bottom:2px solid #e2d3bf;"
    "padding-bottom:8px}.webdiv{font-size:17px;font-weight:bold;margin-top:18px;color:#444}"
    ".topdiv a{display:inline-block;margin:8px 12px 0 0;padding:4px 12px;border:1px solid #d8c7ae;"
    "border-radius:4px;color:#7a4b1e;text-decoration:none;background:#fff}"
    "table{border-collapse:collapse;margin-top:12px;min-width:480px}td,th{padding:6px 12px;"
    "border-bottom:1px solid #e8e0d4;text-align:left}th{color:#666;font-weight:normal}"
    "a.add{color:#fff;background:#b5651d;padding:3px 10px;border-radius:3px;text-decoration:none}"
    "p.hint{color:#888;font-size:13px}</style>";

std::string pageHead(std::string_view title) {
  return "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>" + text::escapeHtml(title) + "</title>" +
         kStyle + "</head><body>";
}

}  // namespace

// A bracket parameter value: "[" and "]" are written as "$@" and "@$", spaces as %20.
std::string commandValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '[')
      out += "$@";
    else if (c == ']')
      out += "@$";
    else if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  return out;
}

std::string Portal::bookwebPage() const {
  std::string h = pageHead("小说榜单");
  h += "<h1>墨舟阁 · 演示书库</h1><p class=\"hint\">点选榜单查看书目，点“加入书架”即可收藏并下载。"
       "所有书站都在本机运行，无需联网。</p>";
  // Each group stays on one line: the program reads the page with line breaks removed.
  for (const auto& s : siteInfos()) {
    const std::string slug = s.slug;
    h += "<div class=\"webdiv\">" + text::escapeHtml(s.name) + "</div><div class=\"topdiv\">";
    h += "<a href=\"rank.php?site=" + slug + "\">" + text::escapeHtml(s.name) + "新书榜</a>";
    h += "</div>";
  }
  h += "</body></html>";
  return h;
}

std::string Portal::rankPage(SiteKind site) const {
  const SiteInfo& info = siteInfos()[static_cast<int>(site)];
  std::string h = pageHead(info.name + "新书榜");
  h +=
      "<h1>" + text::escapeHtml(info.name) + "新书榜</h1><table><tr><th>书名</th><th>作者</th><th></th></tr>";
  // One row for each book, from 1 through m_sites.books().
  for (int b = 1; b <= m_sites.books(); ++b) {
    const std::string name = m_sites.bookName(site, b);
    const std::string author = m_sites.authorName(site, b);
    // Values are first escaped for the bracket syntax; the whole link is then HTML-escaped when it
    // is placed in the href attribute.
    const std::string link = "about:blank?[act/addbook][bookname/" + commandValue(name) + "][authorname/" +
                             commandValue(author) + "][yange/0][bookurl/" +
                             commandValue(m_sites.tocUrl(site, b)) + "][booktype/演示书库]";
    h += "<tr><td>" + text::escapeHtml(name) + "</td><td>" + text::escapeHtml(author) +
         "</td><td><a class=\"add\" href=\"" + text::escapeHtml(link) + "\">加入书架</a></td></tr>";
  }
  h += "</table><p><a href=\"tmlf_bookweb.php\">返回榜单</a></p></body></html>";
  return h;
}

// Three notice entries, each an advtxt text and an advurl link; the second has an empty link.
std::string Portal::noticesReply() const {
  return "<adv><advtxt>欢迎使用墨舟阁演示书库</advtxt><advurl>" + m_sites.baseUrl(SiteKind::gbk) +
         "</advurl></adv><adv><advtxt>演示书站全部运行在本机</advtxt><advurl></advurl></adv>"
         "<adv><advtxt>登录后可上传书架，换台电脑再下载</advtxt><advurl>" +
         m_sites.baseUrl(SiteKind::gbk) + "tomeloft/tmlf_bookweb.php</advurl></adv>";
}

void Portal::install(httplib::Server& server) const {
  // Converts a UTF-8 page to GBK and labels it so; this is the one encoding step for every route
  // here.
  auto gbk = [](httplib::Response& res, const std::string& utf8) {
    res.set_content(text::utf8ToGbk(utf8), "text/html; charset=gbk");
  };
  // The handlers capture this, so the Portal must stay alive as long as the server can run them.
  server.Get("/tomeloft/tmlf_bookweb.php",
             [this, gbk](const httplib::Request&, httplib::Response& res) { gbk(res, bookwebPage()); });
  server.Get("/tomeloft/rank.php", [this, gbk](const httplib::Request& req, httplib::Response& res) {
    // A missing or unknown site slug matches no site and ends in a 404 with an empty body.
    const std::string slug = req.get_param_value("site");
    for (const auto& s : siteInfos()) {
      if (s.slug == slug) return gbk(res, rankPage(s.kind));
    }
    res.status = 404;
  });
  server.Get("/tmlf_txtadv.php",
             [this, gbk](const httplib::Request&, httplib::Response& res) { gbk(res, noticesReply()); });
}

}  // namespace tml::devserver
