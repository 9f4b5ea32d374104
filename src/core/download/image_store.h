#pragma once

#include <string>
#include <string_view>

#include "library/library_types.h"
#include "rules/rule_context.h"

namespace tml::fs {
class AppPaths;
}
namespace tml::net {
class HttpClient;
}

namespace tml::download {

// The tag that stands for a stored image in a chapter text:
// <img src="<bookid>\<zhangjieid>\<n><ext>">, relative to the book folder.
std::string storedImageTag(library::Id bookId, library::Id zhangjieId, int n, std::string_view ext);

// stoimg: stores the images of one chapter and returns the text with image
// tags. Only when s8 and s9 are both set. The n-th match of s8 (n from 0) in
// the text as given has its address filled from s9, its bytes fetched with
// client and written as <n><ext> into the chapter's image folder, and every
// occurrence of its markup replaced by the tag. The file name is made here,
// never taken from the page, so nothing is written outside that folder. The
// first failure (fetch or write) ends the step: earlier replacements stay,
// later images keep their markup.
std::string stoimg(const rules::RuleContext& context, std::string_view text, const fs::AppPaths& paths,
                   library::Id bookId, library::Id zhangjieId, std::string_view s8, std::string_view s9,
                   net::HttpClient& client);

}  // namespace tml::download
