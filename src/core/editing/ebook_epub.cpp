#include "editing/ebook_epub.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <optional>
#include <random>
#include <vector>

#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "text/codec.h"
#include "text/readtxt.h"

namespace tml::editing {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 when
// the bytes there are not one.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  const char32_t minimum = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  if (cp < minimum || cp > 0x10FFFF) return 0;
  return n;
}

struct Image {
  std::string href;  // inside OEBPS
  std::string mediaType;
  std::filesystem::path file;
};

struct ChapterDoc {
  library::Chapter chapter;
  std::string href;
  std::string xhtml;
  std::vector<Image> images;
};

std::optional<std::pair<std::string, std::string>> imageType(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return std::nullopt;
  unsigned char head[4] = {};
  const auto got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) return std::pair{"jpg", "image/jpeg"};
  if (got >= 4 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') {
    return std::pair{"png", "image/png"};
  }
  if (got >= 3 && head[0] == 'G' && head[1] == 'I' && head[2] == 'F') return std::pair{"gif", "image/gif"};
  return std::nullopt;
}

// The image the download worker wrote in place of a picture on this line:
// <img src="B\C\N.ext"> with B and C this chapter's ids and N a number.
std::optional<std::string> storedImageName(std::string_view line, library::Id bookId, library::Id zid) {
  const std::string prefix = "<img src=\"" + std::to_string(bookId) + "\\" + std::to_string(zid) + "\\";
  if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
  line.remove_prefix(prefix.size());
  const auto end = line.find("\">");
  if (end == std::string_view::npos || end == 0 ||
      line.substr(end + 2).find_first_not_of(" \t\r") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view name = line.substr(0, end);
  const auto dot = name.find('.');
  if (dot == 0 || name.find_first_not_of("0123456789") != dot) return std::nullopt;
  if (name.substr(dot + 1).find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(name);
}

std::string xhtmlHead(std::string_view title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
         "xml:lang=\"zh-CN\" lang=\"zh-CN\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>" +
         xmlText(title) + "</title>\n</head>\n";
}

std::string headingOf(const library::Chapter& c) {
  return c.fenjuanName.empty() ? c.zhangjieName : c.fenjuanName + " " + c.zhangjieName;
}

ChapterDoc chapterDoc(const fs::AppPaths& paths, const library::Chapter& c, std::size_t index) {
  ChapterDoc doc;
  doc.chapter = c;
  char name[32];
  std::snprintf(name, sizeof name, "c%05zu", index + 1);
  doc.href = std::string("text/") + name + ".xhtml";
  std::string body = xhtmlHead(headingOf(c)) + "<body>\n<h2>" + xmlText(c.zhangjieName) + "</h2>\n";
  const std::string text =
      text::gbkToUtf8(text::readtxt(library::chapterTextPath(paths, c.bookId, c.zhangjieId)));
  const auto folder = library::chapterImageFolder(paths, c.bookId, c.zhangjieId);
  std::size_t from = 0;
  while (from < text.size()) {
    auto end = text.find("\r\n", from);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + from, end - from);
    from = end + 2;
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (auto stored = storedImageName(line, c.bookId, c.zhangjieId)) {
      const auto file = folder / *stored;
      if (auto type = imageType(file)) {
        const std::string stem = stored->substr(0, stored->find('.'));
        Image image{"images/" + std::string(name) + "_" + stem + "." + type->first, type->second, file};
        body += "<p><img src=\"../" + image.href + "\" alt=\"\"/></p>\n";
        // A page may show one picture twice (a divider between scenes): the
        // book holds it once, and an archive cannot hold one name twice.
        if (std::none_of(doc.images.begin(), doc.images.end(),
                         [&](const Image& known) { return known.href == image.href; }))
          doc.images.push_back(std::move(image));
        continue;
      }
    }
    body += "<p>" + xmlText(line) + "</p>\n";
  }
  body += "</body>\n</html>\n";
  doc.xhtml = std::move(body);
  return doc;
}

// Consecutive chapters with the same volume name form one volume; chapters
// without a volume name stand on the first level themselves.
struct TocGroup {
  std::string volume;  // empty: a single chapter without volume
  std::vector<const ChapterDoc*> chapters;
};

std::vector<TocGroup> tocGroups(const std::vector<ChapterDoc>& docs) {
  std::vector<TocGroup> groups;
  for (const auto& d : docs) {
    const std::string& v = d.chapter.fenjuanName;
    if (v.empty() || groups.empty() || groups.back().volume != v) groups.push_back({v, {}});
    groups.back().chapters.push_back(&d);
  }
  return groups;
}

std::string navDoc(std::string_view title, const std::vector<TocGroup>& groups,
                   const std::vector<ChapterDoc>& docs) {
  std::string out = xhtmlHead(title) + "<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + xmlText(title) +
                    "</h1>\n<ol>\n";
  for (const auto& g : groups) {
    if (g.volume.empty()) {
      for (const auto* d : g.chapters) {
        out += "<li><a href=\"" + d->href + "\">" + xmlText(d->chapter.zhangjieName) + "</a></li>\n";
      }
      continue;
    }
    out += "<li><a href=\"" + g.chapters.front()->href + "\">" + xmlText(g.volume) + "</a>\n<ol>\n";
    for (const auto* d : g.chapters) {
      out += "<li><a href=\"" + d->href + "\">" + xmlText(d->chapter.zhangjieName) + "</a></li>\n";
    }
    out += "</ol>\n</li>\n";
  }
  if (docs.empty()) out += "<li><a href=\"nav.xhtml\">" + xmlText(title) + "</a></li>\n";
  out += "</ol>\n</nav>\n</body>\n</html>\n";
  return out;
}

std::string ncxDoc(std::string_view uid, std::string_view title, const std::vector<TocGroup>& groups) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n<head>\n"
      "<meta name=\"dtb:uid\" content=\"" +
      xmlText(uid) + "\"/>\n</head>\n<docTitle><text>" + xmlText(title) + "</text></docTitle>\n<navMap>\n";
  std::size_t n = 0;
  const auto point = [&](std::string_view label, std::string_view href) {
    return "<navPoint id=\"p" + std::to_string(++n) + "\"><navLabel><text>" + xmlText(label) +
           "</text></navLabel><content src=\"" + std::string(href) + "\"/>";
  };
  for (const auto& g : groups) {
    if (g.volume.empty()) {
      for (const auto* d : g.chapters) out += point(d->chapter.zhangjieName, d->href) + "</navPoint>\n";
      continue;
    }
    out += point(g.volume, g.chapters.front()->href) + "\n";
    for (const auto* d : g.chapters) out += point(d->chapter.zhangjieName, d->href) + "</navPoint>\n";
    out += "</navPoint>\n";
  }
  if (groups.empty()) out += point(title, "nav.xhtml") + "</navPoint>\n";
  out += "</navMap>\n</ncx>\n";
  return out;
}

std::string newUuid() {
  std::random_device rd;
  unsigned char b[16];
  for (auto& x : b) x = static_cast<unsigned char>(rd());
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  char out[40];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return std::string("urn:uuid:") + out;
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return out;
}

std::string packageDoc(std::string_view uid, const library::Book& book, const std::vector<ChapterDoc>& docs) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"uid\" "
      "xml:lang=\"zh-CN\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "<dc:identifier id=\"uid\">" +
      xmlText(uid) + "</dc:identifier>\n<dc:title>" +
      xmlText(book.bookName.empty() ? "无题" : book.bookName) +
      "</dc:title>\n<dc:language>zh-CN</dc:language>\n";
  if (!book.authorName.empty()) out += "<dc:creator>" + xmlText(book.authorName) + "</dc:creator>\n";
  out += "<meta property=\"dcterms:modified\">" + utcNow() +
         "</meta>\n</metadata>\n<manifest>\n"
         "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
         "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
  std::string spine;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const std::string id = "c" + std::to_string(i + 1);
    out += "<item id=\"" + id + "\" href=\"" + docs[i].href + "\" media-type=\"application/xhtml+xml\"/>\n";
    spine += "<itemref idref=\"" + id + "\"/>\n";
    for (std::size_t k = 0; k < docs[i].images.size(); ++k) {
      out += "<item id=\"" + id + "i" + std::to_string(k + 1) + "\" href=\"" + docs[i].images[k].href +
             "\" media-type=\"" + docs[i].images[k].mediaType + "\"/>\n";
    }
  }
  if (docs.empty()) spine = "<itemref idref=\"nav\"/>\n";
  out += "</manifest>\n<spine toc=\"ncx\">\n" + spine + "</spine>\n</package>\n";
  return out;
}

constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "<rootfiles>\n<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "</rootfiles>\n</container>\n";

// Owns the archive until it is committed; an archive not committed is
// discarded, so nothing half-written ever reaches the target name.
class Archive {
 public:
  explicit Archive(const std::filesystem::path& file) {
    int error = 0;
    m_zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  }
  ~Archive() {
    if (m_zip) zip_discard(m_zip);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool ok() const { return m_zip && m_ok; }

  // The bytes must stay alive until commit.
  void add(const std::string& name, std::string_view bytes, bool store = false) {
    if (!ok()) return;
    zip_source_t* src = zip_source_buffer(m_zip, bytes.data(), bytes.size(), 0);
    finish(src, name, store);
  }
  void addFile(const std::string& name, const std::filesystem::path& file) {
    if (!ok()) return;
    finish(zip_source_file(m_zip, file.c_str(), 0, 0), name, true);
  }
  bool commit() {
    if (!ok()) return false;
    const bool done = zip_close(m_zip) == 0;
    if (done) m_zip = nullptr;
    return done;
  }

 private:
  void finish(zip_source_t* src, const std::string& name, bool store) {
    if (!src) {
      m_ok = false;
      return;
    }
    const zip_int64_t index = zip_file_add(m_zip, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      m_ok = false;
      return;
    }
    if (zip_set_file_compression(m_zip, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0) {
      m_ok = false;
    }
  }
  zip_t* m_zip = nullptr;
  bool m_ok = true;
};

}  // namespace

std::string xmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 8);
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const std::size_t n = decodeUtf8(utf8, i, cp);
    if (n == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp < 0xD800) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
    if (!allowed) {
      out += kReplacement;
    } else if (cp == '&') {
      out += "&amp;";
    } else if (cp == '<') {
      out += "&lt;";
    } else if (cp == '>') {
      out += "&gt;";
    } else if (cp == '"') {
      out += "&quot;";
    } else if (cp == '\'') {
      out += "&apos;";
    } else {
      out.append(utf8.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string epubFileName(std::string_view chosen) {
  std::string name(chosen);
  std::string tail = name.size() >= 5 ? name.substr(name.size() - 5) : std::string();
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  if (tail != ".epub") name += ".epub";
  return name;
}

ExportOutcome makeebookEpub(library::LibraryDb& db, const fs::AppPaths& paths, library::Id bookId,
                            const std::filesystem::path& target, const ExportProgress& progress) {
  auto book = db.book(bookId);
  if (!book || !*book) return ExportOutcome::Failed;
  auto chapters = db.shownChapters(bookId, library::ChapterOrder::Paix);
  if (!chapters) return ExportOutcome::Failed;

  std::vector<ChapterDoc> docs;
  docs.reserve(chapters->size());
  for (std::size_t i = 0; i < chapters->size(); ++i) {
    docs.push_back(chapterDoc(paths, (*chapters)[i], i));
    if (progress) progress(i + 1, chapters->size());
  }
  const std::string uid = newUuid();
  const auto groups = tocGroups(docs);
  const std::string title = (*book)->bookName;
  std::deque<std::string> keep;
  const auto kept = [&](std::string s) -> std::string_view { return keep.emplace_back(std::move(s)); };

  Archive zip(target);
  // The mimetype entry comes first and uncompressed, so a reader can tell the
  // format from the archive's first bytes.
  zip.add("mimetype", "application/epub+zip", true);
  zip.add("META-INF/container.xml", kContainer);
  zip.add("OEBPS/content.opf", kept(packageDoc(uid, **book, docs)));
  zip.add("OEBPS/nav.xhtml", kept(navDoc(title, groups, docs)));
  zip.add("OEBPS/toc.ncx", kept(ncxDoc(uid, title, groups)));
  for (const auto& d : docs) {
    zip.add("OEBPS/" + d.href, d.xhtml);
    for (const auto& image : d.images) zip.addFile("OEBPS/" + image.href, image.file);
  }
  return zip.commit() ? ExportOutcome::Written : ExportOutcome::Failed;
}

}  // namespace tml::editing
