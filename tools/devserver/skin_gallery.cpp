/*
 * Serves a small skin gallery: an HTML page of offers and the skin and preview files its links
 * point to. The constructor fills a name-to-bytes map and the offer list once, and after that both
 * are only read, so pointers returned by file() stay valid. install() sends page() converted to
 * GBK and answers /skins/<name> from the map.
 */
#include "skin_gallery.h"

#include <httplib.h>

#include <utility>
#include <vector>

#include "portal.h"
#include "skins/skin_file.h"
#include "text/codec.h"
#include "text/html.h"

namespace tml::devserver {

// Built from data/skeleton/skins (shipped_skins.cpp).
std::vector<std::pair<std::string_view, std::string_view>> shippedSkinFiles();

namespace {

// A blue skin drawn from gradients alone, with a preview in SVG.
constexpr std::string_view kQingkongDescription =
    "晴空：蓝色渐变边框，不带图片。"
    "[M/24,8,8,8,#FFFFFF,#1565C0]"
    "[B/4,#64B5F6,#1565C0,5,0,0,24,0,0,0,0,0,0]"
    "[B/5,#1565C0,#0D47A1,5,0,0,8,0,0,0,0,0,0]"
    "[B/6,#42A5F5,#1565C0,2,24,8,0,0,0,8,0,0,0]"
    "[B/7,#1565C0,#42A5F5,2,24,8,0,0,0,8,0,0,0]";
constexpr std::string_view kQingkongPreview =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\">"
    "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#64B5F6\"/><stop offset=\"1\" "
    "stop-color=\"#0D47A1\"/></linearGradient></defs>"
    "<rect width=\"120\" height=\"80\" fill=\"url(#g)\"/><rect x=\"8\" y=\"20\" width=\"104\" height=\"52\" "
    "fill=\"#fff\"/></svg>";

const char* kStyle =
    "<style>body{font-family:\"WenQuanYi Micro Hei\",\"Noto Sans CJK SC\",sans-serif;margin:16px 20px;"
    "color:#333;background:#fafaf7}h1{font-size:18px;color:#7a4b1e;border-bottom:2px solid #e2d3bf;"
    "padding-bottom:6px}.skin{float:left;width:150px;margin:8px 12px 8px 0;text-align:center}"
    ".skin img{width:120px;height:80px;border:1px solid #d8c7ae}.skin b{display:block;margin-top:4px}"
    ".skin span{display:block;color:#888;font-size:12px;height:34px}"
    "a.get{display:inline-block;margin-top:4px;color:#fff;background:#b5651d;padding:3px 10px;"
    "border-radius:3px;text-decoration:none}</style>";

}  // namespace

// m_sites is held by reference, so the DevSites must outlive the gallery. map::emplace never
// replaces an existing key, so a shipped file named qingkong.skn or qingkong.svg would win over
// the ones built here.
SkinGallery::SkinGallery(const DevSites& sites) : m_sites(sites) {
  for (const auto& [name, bytes] : shippedSkinFiles()) m_files.emplace(name, bytes);
  m_files.emplace("qingkong.skn", skins::buildSkinFile(kQingkongDescription, {}));
  m_files.emplace("qingkong.svg", kQingkongPreview);
  // Only qingkong's files are added here. The qingshan and moye links resolve only if
  // shippedSkinFiles() supplied those names; otherwise /skins/ answers 404.
  m_offers = {
      {"qingkong.skn", "qingkong.svg", "晴空", "蓝色渐变边框，不带图片"},
      {"qingshan.skn", "qingshan.gif", "青山", "绿色渐变边框，叶子与山色横带"},
      {"moye.skn", "moye.gif", "墨夜", "深色平铺底纹与一弯月亮"},
  };
}

// The /skins/ route matches one path segment, so a name containing a slash is not reachable.
std::string SkinGallery::fileUrl(const std::string& name) const {
  return m_sites.baseUrl(SiteKind::gbk) + "skins/" + name;
}

const std::string* SkinGallery::file(const std::string& name) const {
  auto it = m_files.find(name);
  return it == m_files.end() ? nullptr : &it->second;
}

std::string SkinGallery::page() const {
  // The meta tag declares GBK while this string is UTF-8; it holds only after install() passes it
  // through utf8ToGbk.
  std::string h = "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>更多皮肤</title>";
  h += kStyle;
  h += "</head><body><h1>更多皮肤</h1>";
  for (const Offer& o : m_offers) {
    // Each value is escaped by commandValue inside its bracketed field, and the whole link is then
    // HTML-escaped for the href below.
    const std::string link = "about:blank?[act/dskin][skinurl/" + commandValue(fileUrl(o.file)) +
                             "][skinpic/" + commandValue(fileUrl(o.preview)) + "][downname/" +
                             commandValue(o.file) + "][skinname/" + commandValue(o.name) + "]";
    h += "<div class=\"skin\"><img src=\"" + text::escapeHtml(fileUrl(o.preview)) + "\" title=\"" +
         text::escapeHtml(o.name) + "\"><b>" + text::escapeHtml(o.name) + "</b><span>" +
         text::escapeHtml(o.note) + "</span><a class=\"get\" href=\"" + text::escapeHtml(link) +
         "\">下载使用</a></div>";
  }
  h += "</body></html>";
  return h;
}

void SkinGallery::install(httplib::Server& server) const {
  // Both handlers capture this, so the gallery must outlive the server's routes.
  server.Get("/tmlf_skin.php", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(text::utf8ToGbk(page()), "text/html; charset=gbk");
  });
  server.Get(R"(/skins/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    const std::string* bytes = file(name);
    if (!bytes) {
      res.status = 404;
      return;
    }
    // The content type comes from the suffix alone. Skin files, and any other name, go out as
    // octet-stream.
    const bool svg = name.ends_with(".svg"), gif = name.ends_with(".gif");
    res.set_content(*bytes, svg ? "image/svg+xml" : gif ? "image/gif" : "application/octet-stream");
  });
}

}  // namespace tml::devserver
