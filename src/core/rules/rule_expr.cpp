#include "rules/rule_expr.h"

#include "net/page_fetch.h"
#include "rules/gbk_text.h"
#include "rules/regex.h"
#include "text/codec.h"

namespace tml::rules {

namespace {

constexpr std::string_view kWebpath = "[webpath]";

std::string toGbk(std::string&& utf8) {
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) return text::utf8ToGbk(utf8);
  return std::move(utf8);  // ASCII is the same in both
}

RuleMatch toRuleMatch(RegexMatch&& m) {
  RuleMatch out;
  out.value = toGbk(std::move(m.value));
  out.groups.reserve(m.groups.size());
  for (std::string& g : m.groups) out.groups.push_back(toGbk(std::move(g)));
  return out;
}

std::string withWebpath(const RuleContext& context, std::string_view s) {
  return gbkReplaced(s, kWebpath, context.webpath);
}

// Literal replacement of every match; the pieces between matches are the
// decoded text, which encodes back to the original bytes.
std::string replaceLiterally(std::string_view utf8, const std::vector<RegexMatch>& matches,
                             std::string_view gbkReplacement) {
  std::string replacement = text::gbkToUtf8(gbkReplacement);
  std::string out;
  out.reserve(utf8.size());
  std::size_t done = 0;
  for (const RegexMatch& m : matches) {
    out.append(utf8.substr(done, m.offset - done));
    out.append(replacement);
    done = m.offset + m.value.size();
  }
  out.append(utf8.substr(done));
  return text::utf8ToGbk(out);
}

}  // namespace

std::optional<std::vector<RuleMatch>> matchAll(std::string_view text, std::string_view pattern) {
  auto regex = Regex::compile(text::gbkToUtf8(pattern));
  if (!regex) return std::nullopt;
  auto found = regex->findAll(text::gbkToUtf8(text));
  if (!found) return std::nullopt;
  std::vector<RuleMatch> out;
  out.reserve(found->size());
  for (RegexMatch& m : *found) out.push_back(toRuleMatch(std::move(m)));
  return out;
}

std::optional<std::optional<RuleMatch>> matchFirst(std::string_view text, std::string_view pattern) {
  auto regex = Regex::compile(text::gbkToUtf8(pattern));
  if (!regex) return std::nullopt;
  auto found = regex->findFirst(text::gbkToUtf8(text));
  if (!found) return std::nullopt;
  if (!*found) return std::optional<RuleMatch>();
  return std::optional<RuleMatch>(toRuleMatch(std::move(**found)));
}

std::string guizstr(RuleContext& context, std::string_view text, std::string_view program) {
  static constexpr std::string_view kLinePattern = "{{(.*?)}}(.*?){{t}}(.*)";
  std::string current(text);
  std::size_t pos = 0;
  while (pos <= program.size()) {
    std::size_t end = program.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = program.size();
    std::string_view line = program.substr(pos, end - pos);
    pos = end + 1;
    if (end < program.size() && program[end] == '\r' && pos < program.size() && program[pos] == '\n') ++pos;
    if (line.empty() || line.find("{{") == std::string_view::npos) continue;
    auto parsed = matchFirst(line, kLinePattern);
    if (!parsed || !*parsed) continue;
    const RuleMatch& m = **parsed;
    current = getps(context, current, m.groups[0], hcs(m.groups[1]), hcs(m.groups[2]));
  }
  return current;
}

std::string getps(RuleContext& context, std::string_view text, std::string_view op, std::string_view a,
                  std::string_view b) {
  std::string first = withWebpath(context, a);
  std::string second = withWebpath(context, b);
  if (op == "0") {
    if (first == "0" || first == "3") return text::gbkToUtf8(text);
    if (first == "1" || first == "2") return text::utf8ToGbk(text);
    if (first == "4") return sun(text);
    return std::string(text);
  }
  if (op == "1") return cut(text, first, second);
  if (op == "2") return gbkReplaced(text, first, second);
  if (op == "3") return pregplace(context, text, first, second);
  if (op == "4") return openhx(context, text, first, second);
  return std::string(text);
}

std::string regsp(const RuleContext& context, std::string_view templ, const RuleMatch& match) {
  std::string out = withWebpath(context, templ);
  for (std::size_t k = match.groups.size(); k >= 1; --k)
    gbkReplaceAll(out, "$" + std::to_string(k), match.groups[k - 1]);
  return out;
}

std::string pregplace(const RuleContext& context, std::string_view text, std::string_view pattern,
                      std::string_view replacement) {
  auto regex = Regex::compile(text::gbkToUtf8(pattern));
  if (!regex) return std::string(text);
  std::string utf8 = text::gbkToUtf8(text);
  auto found = regex->findAll(utf8);
  if (!found || found->empty()) return std::string(text);
  if (replacement.find('$') == std::string_view::npos) return replaceLiterally(utf8, *found, replacement);

  // All matches are taken from the text as it was; each then rewrites every
  // occurrence of its own value in the text as it has become.
  std::string current(text);
  for (RegexMatch& m : *found) {
    RuleMatch match = toRuleMatch(std::move(m));
    gbkReplaceAll(current, match.value, regsp(context, replacement, match));
  }
  return current;
}

std::string openhx(RuleContext& context, std::string_view text, std::string_view pattern,
                   std::string_view addressTemplate) {
  auto found = matchFirst(text, pattern);
  if (!found || !*found) return {};
  std::string address = regsp(context, addressTemplate, **found);
  if (address.empty()) return {};
  return net::opurl(address, "", 0, context.settings, &context.webpath);
}

std::string hcs(std::string_view operand) {
  std::string out(operand);
  gbkReplaceAll(out, "#10", "\n");
  gbkReplaceAll(out, "#13", "\r");
  return out;
}

}  // namespace tml::rules
