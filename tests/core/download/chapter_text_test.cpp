#include "download/chapter_text.h"

#include <gtest/gtest.h>

#include "support/http_server.h"
#include "support/temp_dir.h"

namespace tml::download {
namespace {

// Records the addresses asked for; fails from image failAt on.
class RecordingStore : public ImageStore {
 public:
  explicit RecordingStore(int failAt = 1000) : m_failAt(failAt) {}
  std::optional<std::string> store(int n, const std::string& url) override {
    urls.push_back(url);
    if (n >= m_failAt) return std::nullopt;
    return "[img" + std::to_string(n) + "]";
  }
  std::vector<std::string> urls;

 private:
  int m_failAt;
};

TEST(Stoimg, ReplacesMarkupInOrderAndStopsAtTheFirstFailure) {
  rules::RuleContext ctx;
  ctx.webpath = "http://p.q/b/";
  const std::string s8 = "<img src=\"([^\"]+)\">";
  const std::string s9 = "[webpath]$1";
  const std::string text = "a<img src=\"x.png\">b<img src=\"y.png\">c<img src=\"x.png\">d";
  struct Case {
    const char* what;
    std::string s8, s9;
    int failAt;
    std::string want;
    std::vector<std::string> urls;
  };
  const Case cases[] = {
      // Identical markup: both occurrences become image 0; the third match
      // still fetches and stores image 2, which nothing shows.
      {"all stored",
       s8,
       s9,
       1000,
       "a[img0]b[img1]c[img0]d",
       {"http://p.q/b/x.png", "http://p.q/b/y.png", "http://p.q/b/x.png"}},
      {"second fails",
       s8,
       s9,
       1,
       "a[img0]b<img src=\"y.png\">c[img0]d",
       {"http://p.q/b/x.png", "http://p.q/b/y.png"}},
      {"no image rule", "", s9, 1000, text, {}},
      {"no address template", s8, "", 1000, text, {}},
      {"invalid expression", "<img(", s9, 1000, text, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingStore store(c.failAt);
    EXPECT_EQ(stoimg(ctx, text, c.s8, c.s9, store), c.want);
    EXPECT_EQ(store.urls, c.urls);
  }
}

TEST(Stoimg, EndsAtTheImageLimitAsAtAFailedImage) {
  rules::RuleContext ctx;
  std::string text;
  for (int i = 0; i < kMaxImagesPerChapter + 50; ++i) text += "<i" + std::to_string(i) + ">";
  RecordingStore store;
  const std::string out = stoimg(ctx, text, "<i(\\d+)>", "http://p.q/$1.png", store);
  ASSERT_EQ(store.urls.size(), static_cast<std::size_t>(kMaxImagesPerChapter));
  EXPECT_EQ(store.urls.back(), "http://p.q/" + std::to_string(kMaxImagesPerChapter - 1) + ".png");
  const std::string last = "[img" + std::to_string(kMaxImagesPerChapter - 1) + "]";
  const std::string rest = "<i" + std::to_string(kMaxImagesPerChapter) + ">";
  EXPECT_NE(out.find(last + rest), std::string::npos);
  EXPECT_EQ(out.find("[img" + std::to_string(kMaxImagesPerChapter) + "]"), std::string::npos);
}

TEST(ChapterText, RunsS7ThenImagesThenS10) {
  rules::RuleContext ctx;
  ctx.webpath = "http://p.q/b/";
  rules::SiteRule rule;
  rule.s[7] = "{{1}}<div id=c>{{t}}</div>\r\n{{2}}<br>{{t}}#13#10";
  rule.s[8] = "<img src='([^']+)'>";
  rule.s[9] = "[webpath]$1";
  rule.s[10] = "{{3}}<[^>]+>{{t}}";
  const std::string page = "<p>x</p><div id=c>Hello<br><img src='1.png'><br>World</div><p>y</p>";
  RecordingStore store;
  EXPECT_EQ(chapterText(ctx, page, rule, &store), "Hello\r\n[img0]\r\nWorld");
  EXPECT_EQ(store.urls, std::vector<std::string>{"http://p.q/b/1.png"});
  EXPECT_EQ(chapterText(ctx, page, rule, nullptr), "Hello\r\n\r\nWorld");
}

TEST(FolderImageStore, WritesImagesUnderTheChapterFolderWithTheirType) {
  test::HttpServer server;
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  server.getBody("/a.png", png, "image/png");
  server.getBody("/b.gif", "GIF89a...", "image/gif");
  test::TempProgramFolder home;
  const fs::AppPaths paths(home.path());
  FolderImageStore store(paths, "12", "345", nullptr);
  EXPECT_EQ(store.store(0, server.url("/a.png")), "<img src=\"12\\345\\0.png\">");
  EXPECT_EQ(store.store(1, server.url("/b.gif")), "<img src=\"12\\345\\1.gif\">");
  EXPECT_EQ(store.store(2, server.url("/missing.jpg")), std::nullopt);
  EXPECT_EQ(home.read("book/12/345/0.png"), png);
  EXPECT_EQ(home.read("book/12/345/1.gif"), "GIF89a...");
  EXPECT_FALSE(std::filesystem::exists(home / "book/12/345/2.jpg"));
}

TEST(FolderImageStore, AnImageOverTheSizeLimitFails) {
  test::HttpServer server;
  server.getBody("/huge.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(kMaxImageBytes, 'x'),
                 "image/png");
  test::TempProgramFolder home;
  FolderImageStore store(fs::AppPaths(home.path()), "12", "345", nullptr);
  EXPECT_EQ(store.store(0, server.url("/huge.png")), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(home / "book/12/345/0.png"));
}

}  // namespace
}  // namespace tml::download
