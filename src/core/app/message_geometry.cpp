/*
 * Sizes the notice and question windows from the GBK byte length of their single-line text.
 */
#include "app/message_geometry.h"

#include <algorithm>

#include "text/codec.h"

namespace tml::app {

int gbkLength(std::string_view utf8) { return static_cast<int>(text::utf8ToGbk(utf8).size()); }

NoticeGeometry tsxxGeometry(std::string_view utf8Text) {
  // 13 pixels per two bytes plus 75, at least 180: 20 bytes give width 205 and the button at 65.
  const int width = std::max(180, gbkLength(utf8Text) / 2 * 13 + 75);
  return {width, (width - 75) / 2};
}

QuestionGeometry qrxxGeometry(std::string_view utf8Text) {
  const int width = std::max(260, gbkLength(utf8Text) / 2 * 13 + 80);
  // The two buttons are centred as a pair 163 wide; 40 bytes give width 340, OK at 88 and Cancel
  // at 176.
  const int ok = (width - 163) / 2;
  return {width, ok, ok + 88};
}

}  // namespace tml::app
