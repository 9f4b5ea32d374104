#include "download/chapter_text.h"

#include <filesystem>

#include "fs/atomic_file.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "rules/gbk_text.h"
#include "rules/rule_expr.h"

namespace tml::download {

FolderImageStore::FolderImageStore(fs::AppPaths paths, std::string bookId, std::string chapterId,
                                   const settings::SettingsTable* settings, net::FetchLimits limits)
    : m_paths(std::move(paths)),
      m_bookId(std::move(bookId)),
      m_chapterId(std::move(chapterId)),
      m_settings(settings),
      m_limits(limits) {}

FolderImageStore::~FolderImageStore() = default;

std::optional<std::string> FolderImageStore::store(int n, const std::string& url) {
  // The worker makes a store for every chapter, and most chapters have no
  // images, so the client is made only when one is wanted.
  if (!m_client) {
    m_client = net::creathttp(m_limits, m_settings);
    m_client->setMaxBodyBytes(kMaxImageBytes);
  }
  net::FetchResult image = m_client->get(url);
  if (!image.ok()) return std::nullopt;
  const std::string name = std::to_string(n) + rules::getpt(image.body);
  const std::filesystem::path folder = m_paths.chapterImageFolder(m_bookId, m_chapterId);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::nullopt;
  if (fs::writeFileAtomic(folder / name, image.body)) return std::nullopt;
  return "<img src=\"" + m_bookId + "\\" + m_chapterId + "\\" + name + "\">";
}

std::string stoimg(rules::RuleContext& context, std::string_view text, std::string_view s8,
                   std::string_view s9, ImageStore& images) {
  std::string out(text);
  if (s8.empty() || s9.empty()) return out;
  auto matches = rules::matchAll(text, s8, &context);
  if (!matches) return out;
  int n = 0;
  for (const auto& m : *matches) {
    if (context.stopRequested()) {
      context.gaveUp();
      break;
    }
    if (n >= kMaxImagesPerChapter) break;
    const std::string url = rules::regsp(context, s9, m);
    auto tag = images.store(n, url);
    if (!tag) break;
    rules::gbkReplaceAll(out, m.value, *tag);
    ++n;
  }
  return out;
}

std::string chapterText(rules::RuleContext& context, std::string_view page, const rules::SiteRule& rule,
                        ImageStore* images) {
  std::string text = rules::guizstr(context, page, rule[7]);
  if (images) text = stoimg(context, text, rule[8], rule[9], *images);
  return rules::guizstr(context, text, rule[10]);
}

std::string fetchChapterText(rules::RuleContext& context, std::string_view url, const rules::SiteRule& rule,
                             ImageStore* images) {
  net::FetchResult fetched = net::fetchPage(url, context.pageFetch());
  const std::string page = fetched.ok() ? std::move(fetched.body) : std::string();
  return chapterText(context, page, rule, images);
}

}  // namespace tml::download
