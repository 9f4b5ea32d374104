#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "novel_gen.h"

namespace tml::devserver {

// The three generated novel websites. Each has its own loopback address, so
// that the program's site keys (host and port of an address) tell them apart:
//   gbk  127.0.0.1  GBK pages, volumes, chapter images
//   utf8 127.0.0.2  UTF-8 pages (the rules convert them first), quotes as entities
//   js   127.0.0.3  GBK pages whose chapter text is loaded from a script file
enum class SiteKind { gbk = 0, utf8 = 1, js = 2 };

struct SiteInfo {
  SiteKind kind;
  std::string slug;  // first path segment
  std::string host;  // loopback address it is served on
  std::string name;  // UTF-8 display name
};

const std::vector<SiteInfo>& siteInfos();

struct Response {
  std::string body;
  std::string contentType;
};

// What a site that throttles serves instead of a chapter page, with a 200.
enum class SoftBlockPage {
  throttle,  // a short "please slow down" text, one of the program's throttle phrases in it
  notice,    // a long site notice, the same for every chapter, with no throttle phrase
};

// Chapters per volume on the gbk site.
inline constexpr int kChaptersPerVolume = 10;

class DevSites {
 public:
  DevSites(int port, int books, int chapters, std::uint64_t seed = 20261215);

  int port() const { return m_port; }
  int books() const { return m_books; }
  int chapters() const { return m_chapters; }
  const NovelGen& gen() const { return m_gen; }

  std::string baseUrl(SiteKind site) const;  // http://HOST:PORT/
  std::string tocUrl(SiteKind site, int book) const;

  // What the rules are expected to produce (UTF-8), for tests and the index page.
  std::string bookName(SiteKind site, int book) const;
  std::string authorName(SiteKind site, int book) const;
  std::string chapterName(SiteKind site, int book, int chapter) const;
  std::string volumeName(SiteKind site, int book, int chapter) const;
  std::string chapterUrl(SiteKind site, int book, int chapter) const;
  std::vector<std::string> chapterParagraphs(SiteKind site, int book, int chapter) const;
  // Addresses of the chapter's images, in page order (gbk site only).
  std::vector<std::string> imageUrls(SiteKind site, int book, int chapter) const;

  // The page for a path on one site's host, or nothing (404).
  std::optional<Response> page(SiteKind site, std::string_view path) const;

  // The page a throttling site serves for path instead of the chapter page,
  // laid out as its chapter pages so that the rules cut it down the same way;
  // nothing when path is not a chapter page of the gbk or utf8 site.
  std::optional<Response> softBlockPage(SiteKind site, std::string_view path, SoftBlockPage kind) const;

  // Tab-separated lines "name\tauthor\ttoc address", one per book of every site.
  std::vector<std::string> bookLines() const;
  std::string indexHtml() const;  // UTF-8

 private:
  int imageCount(int chapter) const;
  std::string tocPage(SiteKind site, int book) const;
  std::string chapterPage(SiteKind site, int book, int chapter) const;
  std::string chapterPage(SiteKind site, int book, int chapter, const std::vector<std::string>& paras,
                          int images) const;
  std::string scriptFile(int book, int chapter) const;
  bool validBook(int book) const { return book >= 1 && book <= m_books; }
  // A path "/<site>/book/<book>/<rest>" of a book of this site: the book and
  // what follows its folder; nothing for any other path.
  struct BookPath {
    int book;
    std::string_view rest;
  };
  std::optional<BookPath> bookPath(SiteKind site, std::string_view path) const;
  bool validChapter(int chapter) const { return chapter >= 1 && chapter <= m_chapters; }

  int m_port;
  int m_books;
  int m_chapters;
  NovelGen m_gen;
};

// Small valid image files served as chapter illustrations.
std::string_view pngBytes();
std::string_view jpegBytes();

}  // namespace tml::devserver
