#include "reader/navigation.h"

#include "rules/rule_expr.h"
#include "text/codec.h"

namespace tml::reader {

std::optional<Where> parseWhere(std::string_view where) {
  if (where == "next") return Where::Next;
  if (where == "last") return Where::Last;
  if (where == "noread") return Where::NoRead;
  if (where == "first") return Where::First;
  if (where == "end") return Where::End;
  return std::nullopt;
}

std::optional<int> zjviewtTarget(Where where, int rowCount, std::optional<int> selected,
                                 const std::vector<bool>& unread) {
  if (rowCount <= 0) return std::nullopt;
  if (selected && (*selected < 0 || *selected >= rowCount)) selected.reset();
  switch (where) {
    case Where::First:
      return 0;
    case Where::End:
      return rowCount - 1;
    case Where::NoRead:
      for (int i = 0; i < rowCount && i < int(unread.size()); ++i) {
        if (unread[i]) return i;
      }
      return std::nullopt;
    case Where::Next:
      if (!selected) return 0;
      return *selected + 1 < rowCount ? *selected + 1 : rowCount - 1;
    case Where::Last:
      if (!selected) return 0;
      return *selected > 0 ? *selected - 1 : 0;
  }
  return std::nullopt;
}

ViewType viewTypeOf(std::string_view address) {
  const std::string type = rules::geturlcans(address, "viewtype");
  if (type == "zjview") return ViewType::Zjview;
  if (type == "next") return ViewType::Next;
  if (type == "last") return ViewType::Last;
  return ViewType::None;
}

std::string zjviewQuery() { return "viewtype=zjview"; }

int readingTabWidth(std::string_view bookNameUtf8) {
  return 7 * int(text::utf8ToGbk(bookNameUtf8).size()) + 24;
}

}  // namespace tml::reader
