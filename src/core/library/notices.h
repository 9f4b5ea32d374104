#pragma once

#include <string>
#include <string_view>

namespace tml::library {

// Notices that many commands show; every caller takes them from here so the
// wording stays the same everywhere.
inline constexpr std::string_view kNoBookSelected = "当前没有选中小说!";
inline constexpr std::string_view kNoChapterSelected = "当前没有选中任何章节!";

// "读取书库失败: " followed by the library's own error text.
inline std::string readFailedNotice(std::string_view error) {
  return std::string("读取书库失败: ").append(error);
}

}  // namespace tml::library
