#include "sites.h"

#include <charconv>

#include "text/codec.h"
#include "text/html.h"

namespace tml::devserver {
namespace {

constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03, 0x00, 0x00, 0x00, 0x48, 0x78, 0x9f, 0x67, 0x00,
    0x00, 0x00, 0x03, 0x50, 0x4c, 0x54, 0x45, 0xc0, 0x40, 0x20, 0xfd, 0xc2, 0xc4, 0x57, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0x60, 0x60, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01,
    0x27, 0x34, 0x27, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

constexpr unsigned char kJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x06, 0x04, 0x05, 0x06, 0x05, 0x04, 0x06, 0x06, 0x05,
    0x06, 0x07, 0x07, 0x06, 0x08, 0x0a, 0x10, 0x0a, 0x0a, 0x09, 0x09, 0x0a, 0x14, 0x0e, 0x0f, 0x0c, 0x10,
    0x17, 0x14, 0x18, 0x18, 0x17, 0x14, 0x16, 0x16, 0x1a, 0x1d, 0x25, 0x1f, 0x1a, 0x1b, 0x23, 0x1c, 0x16,
    0x16, 0x20, 0x2c, 0x20, 0x23, 0x26, 0x27, 0x29, 0x2a, 0x29, 0x19, 0x1f, 0x2d, 0x30, 0x2d, 0x28, 0x30,
    0x25, 0x28, 0x29, 0x28, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x07, 0x07, 0x07, 0x0a, 0x08, 0x0a, 0x13, 0x0a,
    0x0a, 0x13, 0x28, 0x1a, 0x16, 0x1a, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
    0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
    0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
    0x28, 0x28, 0x28, 0x28, 0x28, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x02, 0x00, 0x02, 0x03, 0x01, 0x22,
    0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00, 0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0xff, 0xc4, 0x00, 0x14,
    0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xff, 0xc4, 0x00, 0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x07, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0x0c, 0x03,
    0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x98, 0x00, 0xa7, 0x81, 0x7f, 0xff, 0xd9};

constexpr std::string_view kHtml = "text/html";
constexpr std::string_view kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;";
constexpr std::string_view kFullIndent = "\u3000\u3000";

std::string htmlType(SiteKind site) {
  return std::string(kHtml) + (site == SiteKind::utf8 ? "; charset=utf-8" : "; charset=gbk");
}

// A whole decimal number, nothing else.
std::optional<int> number(std::string_view s) {
  int v = 0;
  if (s.empty() || s.size() > 7) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// "12-1.png" -> (12, 1, "png")
struct ImageName {
  int chapter;
  int index;
  std::string_view ext;
};
std::optional<ImageName> imageName(std::string_view s) {
  const auto dash = s.find('-');
  const auto dot = s.find('.');
  if (dash == std::string_view::npos || dot == std::string_view::npos || dot < dash) return std::nullopt;
  auto c = number(s.substr(0, dash));
  auto k = number(s.substr(dash + 1, dot - dash - 1));
  if (!c || !k) return std::nullopt;
  return ImageName{*c, *k, s.substr(dot + 1)};
}

std::optional<int> strip(std::string_view s, std::string_view prefix, std::string_view suffix) {
  if (!s.starts_with(prefix) || !s.ends_with(suffix) || s.size() < prefix.size() + suffix.size()) {
    return std::nullopt;
  }
  return number(s.substr(prefix.size(), s.size() - prefix.size() - suffix.size()));
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

}  // namespace

std::string_view pngBytes() { return {reinterpret_cast<const char*>(kPng), sizeof kPng}; }
std::string_view jpegBytes() { return {reinterpret_cast<const char*>(kJpeg), sizeof kJpeg}; }

const std::vector<SiteInfo>& siteInfos() {
  static const std::vector<SiteInfo> sites = {
      {SiteKind::gbk, "gbk", "127.0.0.1", "笔墨书阁"},
      {SiteKind::utf8, "utf8", "127.0.0.2", "云阅小说网"},
      {SiteKind::js, "js", "127.0.0.3", "青灯文学"},
  };
  return sites;
}

DevSites::DevSites(int port, int books, int chapters, std::uint64_t seed)
    : m_port(port), m_books(books), m_chapters(chapters), m_gen(seed) {}

std::string DevSites::baseUrl(SiteKind site) const {
  return "http://" + siteInfos()[static_cast<int>(site)].host + ":" + std::to_string(m_port) + "/";
}

std::string DevSites::tocUrl(SiteKind site, int book) const {
  return baseUrl(site) + siteInfos()[static_cast<int>(site)].slug + "/book/" + std::to_string(book) +
         "/index.html";
}

std::string DevSites::bookName(SiteKind site, int book) const {
  return m_gen.bookName(static_cast<int>(site), book);
}

std::string DevSites::authorName(SiteKind site, int book) const {
  return m_gen.authorName(static_cast<int>(site), book);
}

std::string DevSites::chapterName(SiteKind site, int book, int chapter) const {
  const std::string title = m_gen.chapterTitle(static_cast<int>(site), book, chapter);
  switch (site) {
    case SiteKind::gbk:
      return "第" + chineseNumber(chapter) + "章 " + title;
    case SiteKind::utf8:
      return "第" + std::to_string(chapter) + "章 " + title;
    case SiteKind::js:
      return "第" + chineseNumber(chapter) + "回 " + title;
  }
  return title;
}

std::string DevSites::volumeName(SiteKind site, int book, int chapter) const {
  switch (site) {
    case SiteKind::gbk: {
      const int v = (chapter - 1) / kChaptersPerVolume + 1;
      return "第" + chineseNumber(v) + "卷 " + m_gen.volumeTitle(static_cast<int>(site), book, v);
    }
    case SiteKind::utf8:
      return "正文";
    case SiteKind::js:
      return "全文";
  }
  return {};
}

std::string DevSites::chapterUrl(SiteKind site, int book, int chapter) const {
  const std::string folder =
      baseUrl(site) + siteInfos()[static_cast<int>(site)].slug + "/book/" + std::to_string(book) + "/";
  const std::string c = std::to_string(chapter);
  switch (site) {
    case SiteKind::gbk:
      return folder + c + ".html";
    case SiteKind::utf8:
      return folder + "chapter_" + c + ".html";
    case SiteKind::js:
      return folder + c + ".shtml";
  }
  return folder;
}

std::vector<std::string> DevSites::chapterParagraphs(SiteKind site, int book, int chapter) const {
  return m_gen.paragraphs(static_cast<int>(site), book, chapter);
}

int DevSites::imageCount(int chapter) const {
  if (chapter % 6 == 1) return 2;
  if (chapter % 3 == 1) return 1;
  return 0;
}

std::vector<std::string> DevSites::imageUrls(SiteKind site, int book, int chapter) const {
  std::vector<std::string> out;
  if (site != SiteKind::gbk) return out;
  const std::string folder = baseUrl(site) + "gbk/book/" + std::to_string(book) + "/img/";
  for (int k = 0; k < imageCount(chapter); ++k) {
    out.push_back(folder + std::to_string(chapter) + "-" + std::to_string(k) + (k == 0 ? ".png" : ".jpg"));
  }
  return out;
}

std::string DevSites::tocPage(SiteKind site, int book) const {
  const std::string name = bookName(site, book);
  const std::string author = authorName(site, book);
  const std::string siteName = siteInfos()[static_cast<int>(site)].name;
  std::string h;
  h.reserve(static_cast<std::size_t>(m_chapters) * 96 + 1024);
  switch (site) {
    case SiteKind::gbk: {
      h += "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
           "charset=gbk\" />\n";
      h += "<title>" + name + "最新章节列表_" + siteName + "</title></head>\n<body>\n";
      h += "<div id=\"info\"><h1>" + name + "</h1><p>作&nbsp;&nbsp;者：" + author + "</p></div>\n";
      // Real sites repeat the newest chapters above the full list; the rules
      // must cut them away or the chapters would come twice and out of order.
      h += "<div id=\"latest\"><dl><dt>《" + name + "》最新章节</dt>\n";
      for (int c = m_chapters; c >= 1 && c > m_chapters - 3; --c) {
        h += "<dd><a href=\"" + std::to_string(c) + ".html\">" + chapterName(site, book, c) + "</a></dd>\n";
      }
      h += "</dl></div>\n<div id=\"list\"><dl>\n";
      for (int c = 1; c <= m_chapters; ++c) {
        if ((c - 1) % kChaptersPerVolume == 0) h += "<dt>" + volumeName(site, book, c) + "</dt>\n";
        h += "<dd><a href=\"" + std::to_string(c) + ".html\">" + chapterName(site, book, c) + "</a></dd>\n";
      }
      h += "</dl></div>\n<div class=\"footer\">" + siteName + " 版权所有</div>\n</body></html>\n";
      return text::utf8ToGbk(h);
    }
    case SiteKind::utf8: {
      h += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + name + " - " + siteName +
           "</title></head>\n<body>\n";
      h += "<header><h1 class=\"title\">" + name + "</h1><span class=\"author\">" + author +
           " 著</span></header>\n";
      h += "<nav><a href=\"/utf8/\">首页</a> &gt; <a href=\"index.html\">目录</a></nav>\n<ul "
           "class=\"chapters\">\n";
      for (int c = 1; c <= m_chapters; ++c) {
        const std::string cn = chapterName(site, book, c);
        h += "<li><a href=\"chapter_" + std::to_string(c) + ".html\" title=\"" + cn + "\">" + cn +
             "</a></li>\n";
      }
      h += "</ul>\n</body></html>\n";
      return h;
    }
    case SiteKind::js: {
      h += "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\n<title>" +
           name + "</title></head>\n<body>\n<div class=\"title\">" + name + "<span>作者：" + author +
           "</span></div>\n";
      h += "<table id=\"at\">\n";
      for (int c = 1; c <= m_chapters; ++c) {
        if ((c - 1) % 4 == 0) h += "<tr>";
        h += "<td class=\"L\"><a href=\"" + std::to_string(c) + ".shtml\">" + chapterName(site, book, c) +
             "</a></td>";
        if (c % 4 == 0 || c == m_chapters) h += "</tr>\n";
      }
      h += "</table>\n</body></html>\n";
      return text::utf8ToGbk(h);
    }
  }
  return h;
}

std::string DevSites::chapterPage(SiteKind site, int book, int chapter) const {
  return chapterPage(site, book, chapter, chapterParagraphs(site, book, chapter), imageCount(chapter));
}

std::string DevSites::chapterPage(SiteKind site, int book, int chapter, const std::vector<std::string>& paras,
                                  int images) const {
  const std::string title = chapterName(site, book, chapter);
  const std::string name = bookName(site, book);
  std::string h;
  switch (site) {
    case SiteKind::gbk: {
      h += "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
           "charset=gbk\" />\n";
      h += "<title>" + title + "_" + name + "</title></head>\n<body>\n";
      h += "<div class=\"bookname\"><h1>" + title + "</h1></div>\n<div id=\"content\">";
      for (const auto& p : paras) h += std::string(kIndent) + p + "<br />\n<br />\n";
      for (int k = 0; k < images; ++k) {
        h += "<img src=\"img/" + std::to_string(chapter) + "-" + std::to_string(k) +
             (k == 0 ? ".png" : ".jpg") + "\" alt=\"插图\" /><br />\n<br />\n";
      }
      h += "</div>\n<div class=\"bottem\"><a href=\"index.html\">返回目录</a></div>\n</body></html>\n";
      return text::utf8ToGbk(h);
    }
    case SiteKind::utf8: {
      h += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head>\n<body>\n";
      h += "<h1>" + title + "</h1>\n<article id=\"chaptercontent\">\n";
      for (const auto& p : paras) {
        h += "<p>" + replaceAll(replaceAll(p, "“", "&ldquo;"), "”", "&rdquo;") + "</p>\n";
      }
      h += "</article>\n<footer><a href=\"index.html\">目录</a></footer>\n</body></html>\n";
      return h;
    }
    case SiteKind::js: {
      h += "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\n<title>" +
           title + "</title></head>\n<body>\n<h2>" + title +
           "</h2>\n<div id=\"txt\"><script type=\"text/javascript\" src=\"txt/" + std::to_string(chapter) +
           ".js\"></script></div>\n</body></html>\n";
      return text::utf8ToGbk(h);
    }
  }
  return h;
}

std::string DevSites::scriptFile(int book, int chapter) const {
  std::string js = "document.write(\"";
  bool first = true;
  for (const auto& p : chapterParagraphs(SiteKind::js, book, chapter)) {
    if (!first) js += "<br/><br/>";
    first = false;
    js += std::string(kFullIndent) + p;
  }
  js += "\");\n";
  return text::utf8ToGbk(js);
}

std::optional<DevSites::BookPath> DevSites::bookPath(SiteKind site, std::string_view path) const {
  const std::string prefix = "/" + siteInfos()[static_cast<int>(site)].slug + "/book/";
  if (!path.starts_with(prefix)) return std::nullopt;
  std::string_view rest = path.substr(prefix.size());
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto book = number(rest.substr(0, slash));
  if (!book || !validBook(*book)) return std::nullopt;
  return BookPath{*book, rest.substr(slash + 1)};
}

std::optional<Response> DevSites::page(SiteKind site, std::string_view path) const {
  const auto at = bookPath(site, path);
  if (!at) return std::nullopt;
  const int book = at->book;
  const std::string_view rest = at->rest;
  if (rest == "index.html") return Response{tocPage(site, book), htmlType(site)};
  switch (site) {
    case SiteKind::gbk:
      if (auto c = strip(rest, "", ".html"); c && validChapter(*c)) {
        return Response{chapterPage(site, book, *c), htmlType(site)};
      }
      if (rest.starts_with("img/")) {
        auto img = imageName(rest.substr(4));
        if (!img || !validChapter(img->chapter) || img->index < 0 || img->index >= imageCount(img->chapter)) {
          return std::nullopt;
        }
        if (img->index == 0 && img->ext == "png") return Response{std::string(pngBytes()), "image/png"};
        if (img->index > 0 && img->ext == "jpg") return Response{std::string(jpegBytes()), "image/jpeg"};
      }
      return std::nullopt;
    case SiteKind::utf8:
      if (auto c = strip(rest, "chapter_", ".html"); c && validChapter(*c)) {
        return Response{chapterPage(site, book, *c), htmlType(site)};
      }
      return std::nullopt;
    case SiteKind::js:
      if (auto c = strip(rest, "", ".shtml"); c && validChapter(*c)) {
        return Response{chapterPage(site, book, *c), htmlType(site)};
      }
      if (auto c = strip(rest, "txt/", ".js"); c && validChapter(*c)) {
        return Response{scriptFile(book, *c), "application/javascript; charset=gbk"};
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Response> DevSites::softBlockPage(SiteKind site, std::string_view path,
                                                SoftBlockPage kind) const {
  if (site == SiteKind::js) return std::nullopt;
  const auto at = bookPath(site, path);
  if (!at) return std::nullopt;
  const int book = at->book;
  const auto chapter =
      site == SiteKind::gbk ? strip(at->rest, "", ".html") : strip(at->rest, "chapter_", ".html");
  if (!chapter || !validChapter(*chapter)) return std::nullopt;
  std::vector<std::string> paras;
  if (kind == SoftBlockPage::throttle) {
    paras.push_back("您的访问过于频繁，请稍后再试。");
  } else {
    // Well over 500 characters, and none of the throttle phrases.
    for (int i = 1; i <= 10; ++i) {
      paras.push_back("本站公告之" + std::to_string(i) +
                      "：本站近期正在更换服务器，部分书友可能会遇到页面打开缓慢或者章节显示不全的情况，"
                      "技术人员正在全力处理，给大家带来的不便敬请谅解。");
    }
  }
  return Response{chapterPage(site, book, *chapter, paras, 0), htmlType(site)};
}

std::vector<std::string> DevSites::bookLines() const {
  std::vector<std::string> lines;
  for (const auto& s : siteInfos()) {
    for (int b = 1; b <= m_books; ++b) {
      lines.push_back(bookName(s.kind, b) + "\t" + authorName(s.kind, b) + "\t" + tocUrl(s.kind, b));
    }
  }
  return lines;
}

std::string DevSites::indexHtml() const {
  std::string h =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>墨舟阁测试站点</title></head><body>\n";
  for (const auto& s : siteInfos()) {
    h += "<h2>" + text::escapeHtml(s.name) + "</h2>\n<ul>\n";
    for (int b = 1; b <= m_books; ++b) {
      const std::string url = tocUrl(s.kind, b);
      h += "<li><a href=\"" + text::escapeHtml(url) + "\">" + text::escapeHtml(bookName(s.kind, b)) +
           "</a> " + text::escapeHtml(authorName(s.kind, b)) + " " + text::escapeHtml(url) + "</li>\n";
    }
    h += "</ul>\n";
  }
  h += "</body></html>\n";
  return h;
}

}  // namespace tml::devserver
