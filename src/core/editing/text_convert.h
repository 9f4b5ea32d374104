#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/library_types.h"

namespace tml::fs {
class AppPaths;
}

namespace tml::editing {

// Simplified to traditional and back, over GBK (GB18030) text, with OpenCC's
// s2t and t2s tables. Characters without another form stay; when the tables
// cannot be loaded or the conversion fails the text comes back unchanged.
std::string GBChs2Cht(std::string_view gbk);
std::string GBCht2Chs(std::string_view gbk);

// The "编码" sub-menu: 0 "转换为繁体", 1 "转换为简体", 2 "Unicode码转换为汉字".
enum class Bianma { ToTraditional = 0, ToSimplified = 1, FromCharRefs = 2 };

// One conversion over GBK text.
std::string convertText(Bianma mode, std::string_view gbk);

// bianma: rewrites each chapter's file in place, in the given order. A
// chapter without a file is skipped rather than given an empty one. Returns
// how many files were rewritten. Character counts are not touched.
std::size_t bianma(Bianma mode, const fs::AppPaths& paths, library::Id bookId,
                   const std::vector<library::Id>& zhangjieIds);

}  // namespace tml::editing
