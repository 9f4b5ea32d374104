#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fs/app_paths.h"
#include "net/client_config.h"
#include "rules/rule_context.h"
#include "rules/site_rule.h"

namespace tml::net {
class HttpClient;
}

namespace tml::download {

// A hostile page could list images without end or serve one without end;
// past these limits the image step ends as it does at a failed image.
inline constexpr int kMaxImagesPerChapter = 200;
inline constexpr std::size_t kMaxImageBytes = 20u << 20;

// Where stoimg puts the images of one chapter.
class ImageStore {
 public:
  virtual ~ImageStore() = default;
  // Fetches and keeps image n (from 0) found at url. Returns the text that
  // replaces the image's markup in the chapter, or nothing when the image
  // could not be fetched or kept, which ends the image step.
  virtual std::optional<std::string> store(int n, const std::string& url) = 0;
};

// The program's store: book/<bookid>/<zhangjieid>/<n><ext> (ext by getpt),
// written atomically, folders made when missing, one HTTP client for all
// images of the chapter, made on the first image; an image over
// kMaxImageBytes fails. Markup becomes <img src="bookid\zhangjieid\n.ext">.
class FolderImageStore : public ImageStore {
 public:
  FolderImageStore(fs::AppPaths paths, std::string bookId, std::string chapterId,
                   const settings::SettingsTable* settings, net::FetchLimits limits = {});
  ~FolderImageStore() override;
  std::optional<std::string> store(int n, const std::string& url) override;

 private:
  fs::AppPaths m_paths;
  std::string m_bookId;
  std::string m_chapterId;
  const settings::SettingsTable* m_settings;
  net::FetchLimits m_limits;
  std::unique_ptr<net::HttpClient> m_client;
};

// stoimg: only when s8 and s9 are both set. Every match of s8 in the text as
// it was at the start; for the n-th, s9 filled from it (webpath being the
// chapter page's folder) is the image address; when the store keeps the image,
// every occurrence of the match's text is replaced by the store's markup. The
// first image that fails ends the step, and so does image number
// kMaxImagesPerChapter; replacements made so far stay. A search that gives
// up, or a stop, ends it too, recorded in context.outcome.
std::string stoimg(rules::RuleContext& context, std::string_view text, std::string_view s8,
                   std::string_view s9, ImageStore& images);

// s7, then the images (skipped when images is null), then s10, on a fetched
// chapter page: the text to store. Empty text means nothing is stored, and so
// does a context.outcome other than Complete afterwards (the caller resets
// it before): a rule that gave up has left text that is not the chapter.
std::string chapterText(rules::RuleContext& context, std::string_view page, const rules::SiteRule& rule,
                        ImageStore* images);

// Fetches the chapter (base tracking on) and runs chapterText on it.
std::string fetchChapterText(rules::RuleContext& context, std::string_view url, const rules::SiteRule& rule,
                             ImageStore* images);

}  // namespace tml::download
