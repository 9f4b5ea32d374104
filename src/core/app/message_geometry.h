#pragma once

#include <string_view>

namespace tml::app {

// Sizes of the two message windows. Their width grows with the text, which
// stands on one line, measured in GBK bytes (a Chinese character is two).
struct NoticeGeometry {
  int width;
  int buttonLeft;
};

struct QuestionGeometry {
  int width;
  int okLeft;
  int cancelLeft;
};

inline constexpr int kMessageTextLeft = 48;
inline constexpr int kMessageButtonWidth = 75;

// Length of UTF-8 text once encoded in the local code page.
int gbkLength(std::string_view utf8);

NoticeGeometry tsxxGeometry(std::string_view utf8Text);
QuestionGeometry qrxxGeometry(std::string_view utf8Text);

}  // namespace tml::app
