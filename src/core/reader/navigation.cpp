/*
 * Maps the zjviewt move words to and from Where, turns a move into a target row through the
 * chapter list's getzjlt, sorts a reading page's address by its viewtype parameter and sizes the
 * reading tab. kWords is the single table that both parseWhere and zjviewtTarget read, so a word
 * and its move cannot drift apart.
 */
#include "reader/navigation.h"

#include <algorithm>
#include <cstddef>

#include "library/chapter_list_rules.h"
#include "rules/rule_expr.h"
#include "text/codec.h"

namespace tml::reader {

namespace {

struct WhereWord {
  Where where;
  std::string_view word;
};
constexpr WhereWord kWords[] = {
    {Where::Next, "next"},   {Where::Last, "last"}, {Where::NoRead, "noread"},
    {Where::First, "first"}, {Where::End, "end"},
};

}  // namespace

std::optional<Where> parseWhere(std::string_view where) {
  for (const auto& w : kWords) {
    if (w.word == where) return w.where;
  }
  return std::nullopt;
}

std::optional<int> zjviewtTarget(Where where, int rowCount, std::optional<int> selected,
                                 const std::vector<bool>& unread) {
  if (rowCount <= 0) return std::nullopt;
  // The list's own row count decides; rows without a flag show no unread mark.
  std::vector<bool> flags(unread.begin(), unread.begin() + std::min<std::ptrdiff_t>(unread.size(), rowCount));
  flags.resize(static_cast<std::size_t>(rowCount), false);
  std::optional<std::size_t> row;
  // A selection outside 0..rowCount-1 is passed on as no selected row.
  if (selected && *selected >= 0 && *selected < rowCount) row = static_cast<std::size_t>(*selected);
  std::string_view word;
  // Reverse lookup of the word; a Where missing from kWords would leave the word empty.
  for (const auto& w : kWords) {
    if (w.where == where) word = w.word;
  }
  const auto target = library::getzjlt(flags, row, word);
  if (!target) return std::nullopt;
  return static_cast<int>(*target);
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
  // Counts bytes of the converted name, not characters: a three-byte name gives 7 * 3 + 24 = 45.
  return 7 * int(text::utf8ToGbk(bookNameUtf8).size()) + 24;
}

}  // namespace tml::reader
