#include "rules/rule_expr.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/page_fetch.h"
#include "rules/char_code.h"
#include "rules/gbk_text.h"
#include "rules/pattern_replace.h"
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

}  // namespace

RuleMatch toRuleMatch(RegexMatch m) {
  RuleMatch out;
  out.value = toGbk(std::move(m.value));
  out.groups.reserve(m.groups.size());
  for (std::string& g : m.groups) out.groups.push_back(toGbk(std::move(g)));
  return out;
}

namespace {

std::string withWebpath(const RuleContext& context, std::string_view s) {
  return gbkReplaced(s, kWebpath, context.webpath);
}

// Literal replacement of every match; the pieces between matches are the
// decoded text, which encodes back to the original bytes. Nothing when the
// result would pass maxSize.
std::optional<std::string> replaceLiterally(std::string_view utf8, const std::vector<RegexMatch>& matches,
                                            std::string_view gbkReplacement, std::size_t maxSize) {
  std::string replacement = text::gbkToUtf8(gbkReplacement);
  // A GBK text is at least a third of its UTF-8 reading, so replacements
  // alone longer than three times the limit make the result pass it.
  if (!replacement.empty() && matches.size() > 3 * maxSize / replacement.size()) return std::nullopt;
  std::string out;
  out.reserve(utf8.size());
  std::size_t done = 0;
  for (const RegexMatch& m : matches) {
    out.append(utf8.substr(done, m.offset - done));
    out.append(replacement);
    done = m.offset + m.value.size();
  }
  out.append(utf8.substr(done));
  std::string gbk = text::utf8ToGbk(out);
  if (gbk.size() > maxSize && out.size() > utf8.size()) return std::nullopt;
  return gbk;
}

std::string pregplaceWithin(RuleContext& context, std::string_view text, std::string_view pattern,
                            std::string_view replacement, std::size_t maxSize);
std::string getpsWithin(RuleContext& context, std::string_view text, std::string_view op, std::string_view a,
                        std::string_view b, std::size_t maxSize);

const std::atomic<bool>* stopOf(const RuleContext* context) { return context ? context->stop : nullptr; }

// A search that gave up: the caller's outcome records why.
void gaveUp(RuleContext* context) {
  if (context) context->gaveUp();
}

}  // namespace

std::optional<std::vector<RuleMatch>> matchAll(std::string_view text, std::string_view pattern,
                                               RuleContext* context) {
  auto regex = Regex::compile(text::gbkToUtf8(pattern));
  if (!regex) return std::nullopt;
  auto found = regex->findAll(text::gbkToUtf8(text), static_cast<std::size_t>(-1), stopOf(context));
  if (!found) {
    gaveUp(context);
    return std::nullopt;
  }
  std::vector<RuleMatch> out;
  out.reserve(found->size());
  for (RegexMatch& m : *found) out.push_back(toRuleMatch(std::move(m)));
  return out;
}

std::optional<std::optional<RuleMatch>> matchFirst(std::string_view text, std::string_view pattern,
                                                   RuleContext* context) {
  auto regex = Regex::compile(text::gbkToUtf8(pattern));
  if (!regex) return std::nullopt;
  auto found = regex->findFirst(text::gbkToUtf8(text), stopOf(context));
  if (!found) {
    gaveUp(context);
    return std::nullopt;
  }
  if (!*found) return std::optional<RuleMatch>();
  return std::optional<RuleMatch>(toRuleMatch(std::move(**found)));
}

namespace {

// One line of a rule program: "{{op}}a{{t}}b", operands as getps takes them.
struct ProgramLine {
  std::string op, a, b;
};

// The lines of a program, in order; lines that are not steps are left out.
std::vector<ProgramLine> parseProgram(std::string_view program) {
  static constexpr std::string_view kLinePattern = "{{(.*?)}}(.*?){{t}}(.*)";
  std::vector<ProgramLine> lines;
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
    lines.push_back({m.groups[0], hcs(m.groups[1]), hcs(m.groups[2])});
  }
  return lines;
}

// A worker runs the same two or three programs for every chapter of a book;
// parsing a line is a regular expression match and two text conversions,
// which on a short chapter cost about a quarter of the rule work. Programs
// are kept parsed per thread, a bounded number of them.
std::shared_ptr<const std::vector<ProgramLine>> parsedProgram(std::string_view program) {
  // Looked up by the program's own text, without a copy of it per call.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  static constexpr std::size_t kKept = 32;
  thread_local std::unordered_map<std::string, std::shared_ptr<const std::vector<ProgramLine>>, TextHash,
                                  std::equal_to<>>
      kept;
  if (auto it = kept.find(program); it != kept.end()) return it->second;
  auto lines = std::make_shared<const std::vector<ProgramLine>>(parseProgram(program));
  if (kept.size() >= kKept) kept.clear();
  kept.emplace(std::string(program), lines);
  return lines;
}

}  // namespace

std::string guizstr(RuleContext& context, std::string_view text, std::string_view program) {
  std::string current(text);
  // The limit holds for the program as a whole too, so that lines which each
  // double the text stop near the limit of the page, not at 64 MiB; a page
  // that operator 4 fetches sets a new base.
  std::size_t programLimit = maxResultSize(text.size());
  const auto lines = parsedProgram(program);
  for (const ProgramLine& line : *lines) {
    if (context.stopRequested()) {
      context.gaveUp();
      break;
    }
    current = getpsWithin(context, current, line.op, line.a, line.b,
                          std::min(programLimit, maxResultSize(current.size())));
    if (line.op == "4") programLimit = std::max(programLimit, maxResultSize(current.size()));
  }
  return current;
}

std::string getps(RuleContext& context, std::string_view text, std::string_view op, std::string_view a,
                  std::string_view b) {
  return getpsWithin(context, text, op, a, b, maxResultSize(text.size()));
}

namespace {

std::string getpsWithin(RuleContext& context, std::string_view text, std::string_view op, std::string_view a,
                        std::string_view b, std::size_t maxSize) {
  // Operations are bounded in size and work; one that fails on memory all the
  // same gives up as one that hits a limit, and the program goes on.
  try {
    std::string first = withWebpath(context, a);
    std::string second = withWebpath(context, b);
    if (first.size() > maxSize || second.size() > maxSize) {
      context.gaveUp();
      return std::string(text);
    }
    if (op == "0") {
      if (first == "0" || first == "3") return text::gbkToUtf8(text);
      if (first == "1" || first == "2") return text::utf8ToGbk(text);
      if (first == "4") return sun(context, text);
      return std::string(text);
    }
    if (op == "1") return cut(text, first, second);
    if (op == "2") {
      std::string out(text);
      if (gbkReplaceAllWithin(out, first, second, maxSize) == ReplaceResult::TooLarge) context.gaveUp();
      return out;
    }
    if (op == "3") return pregplaceWithin(context, text, first, second, maxSize);
    if (op == "4") return openhx(context, text, first, second);
  } catch (const std::bad_alloc&) {
    context.gaveUp();
  } catch (const std::length_error&) {
    context.gaveUp();
  }
  return std::string(text);
}

}  // namespace

std::string regsp(const RuleContext& context, std::string_view templ, const RuleMatch& match) {
  return *regspWithin(context, templ, match, std::string::npos);
}

std::optional<std::string> regspWithin(const RuleContext& context, std::string_view templ,
                                       const RuleMatch& match, std::size_t maxSize) {
  std::string out = withWebpath(context, templ);
  if (out.size() > maxSize) return std::nullopt;
  for (std::size_t k = match.groups.size(); k >= 1; --k) {
    if (gbkReplaceAllWithin(out, "$" + std::to_string(k), match.groups[k - 1], maxSize) ==
        ReplaceResult::TooLarge)
      return std::nullopt;
  }
  return out;
}

std::string pregplace(RuleContext& context, std::string_view text, std::string_view pattern,
                      std::string_view replacement) {
  return pregplaceWithin(context, text, pattern, replacement, maxResultSize(text.size()));
}

namespace {

std::string pregplaceWithin(RuleContext& context, std::string_view text, std::string_view pattern,
                            std::string_view replacement, std::size_t maxSize) {
  auto regex = Regex::compile(text::gbkToUtf8(pattern));
  if (!regex) return std::string(text);
  std::string utf8 = text::gbkToUtf8(text);
  auto found = regex->findAll(utf8, static_cast<std::size_t>(-1), context.stop);
  if (!found) {
    context.gaveUp();
    return std::string(text);
  }
  if (found->empty()) return std::string(text);
  if (replacement.find('$') == std::string_view::npos) {
    auto out = replaceLiterally(utf8, *found, replacement, maxSize);
    if (!out) {
      context.gaveUp();
      return std::string(text);
    }
    return std::move(*out);
  }

  // All matches are taken from the text as it was; each then rewrites every
  // occurrence of its own value in the text as it has become.
  std::vector<ValueStep> steps;
  steps.reserve(found->size());
  std::uint64_t filled = 0;
  for (RegexMatch& m : *found) {
    RuleMatch match = toRuleMatch(std::move(m));
    auto r = regspWithin(context, replacement, match, maxSize);
    filled += r ? r->size() : 0;
    if (!r || filled > kReplaceWorkBytes) {
      context.gaveUp();
      return std::string(text);
    }
    steps.push_back({std::move(match.value), std::move(*r)});
  }
  StepsResult result = replaceValues(context, text, steps, maxSize);
  if (result.status != StepsStatus::Done) {
    context.gaveUp();
    return std::string(text);
  }
  return std::move(result.text);
}

}  // namespace

std::string openhx(RuleContext& context, std::string_view text, std::string_view pattern,
                   std::string_view addressTemplate) {
  auto found = matchFirst(text, pattern, &context);
  if (!found || !*found) return {};
  std::string address = regsp(context, addressTemplate, **found);
  if (address.empty()) return {};
  net::FetchResult page = net::fetchPage(address, context.pageFetch());
  return page.ok() ? std::move(page.body) : std::string();
}

std::string hcs(std::string_view operand) {
  std::string out(operand);
  gbkReplaceAll(out, "#10", "\n");
  gbkReplaceAll(out, "#13", "\r");
  return out;
}

// Text helpers of the rules.

namespace {

// Every occurrence of from, left to right, without rescanning inserted text.
void replaceBytes(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, done)) {
    out.append(text, done, hit - done);
    out.append(to);
    done = hit + from.size();
  }
  if (done == 0) return;
  out.append(text, done, std::string::npos);
  text = std::move(out);
}

}  // namespace

std::string sun(RuleContext& context, std::string_view text) {
  std::string out(text);
  gbkReplaceAll(out, "&ldquo;", "\xA1\xB0");
  gbkReplaceAll(out, "&rdquo;", "\xA1\xB1");
  if (out.find("&#") == std::string::npos) return out;

  static constexpr std::string_view kReference = "&#([^&]{1,5});";
  auto regex = Regex::compile(kReference);
  if (!regex) return out;
  auto found = regex->findAll(text::gbkToUtf8(out), static_cast<std::size_t>(-1), context.stop);
  if (!found) {
    context.gaveUp();
    return std::string(text);
  }
  // Each reference replaces every occurrence of itself in the text as it has
  // become, in page order: the "$" form of pattern replacement, so it shares
  // that form's one pass (a page written all in references has thousands of
  // them; rescanning the page for each took seconds per megabyte).
  std::vector<ValueStep> steps;
  steps.reserve(found->size());
  for (const RegexMatch& m : *found) {
    auto decoded = fromCharCode(m.groups[0]);
    if (!decoded) continue;
    steps.push_back({text::utf8ToGbk(m.value), text::utf8ToGbk(*decoded)});
  }
  StepsResult result = replaceValues(context, out, steps, maxResultSize(out.size()));
  if (result.status != StepsStatus::Done) {
    context.gaveUp();
    return std::string(text);
  }
  return std::move(result.text);
}

std::string sun(std::string_view text) {
  RuleContext context;
  return sun(context, text);
}

std::string getpt(std::string_view bytes) {
  struct Signature {
    unsigned char first, second;
    const char* extension;
  };
  static constexpr Signature kSignatures[] = {
      {0x42, 0x4D, ".bmp"}, {0xFF, 0xD8, ".jpg"}, {0x47, 0x49, ".gif"},
      {0x0A, 0x05, ".pcx"}, {0x89, 0x50, ".png"}, {0x38, 0x42, ".psd"},
      {0x59, 0xA6, ".ras"}, {0x01, 0xDA, ".sgi"}, {0x49, 0x49, ".tif"},
  };
  if (bytes.size() >= 2) {
    auto a = static_cast<unsigned char>(bytes[0]);
    auto b = static_cast<unsigned char>(bytes[1]);
    for (const Signature& s : kSignatures)
      if (s.first == a && s.second == b) return s.extension;
  }
  return ".jpg";
}

std::string getmarkstr(std::string_view text) {
  std::string halved = gbkReplaced(text, "  ", " ");
  // Tabs and ideographic spaces (GBK A1 A1) go in one pass, so removing one
  // never joins bytes into another.
  std::string out;
  out.reserve(halved.size());
  for (std::size_t i = 0; i < halved.size();) {
    std::size_t len = gbkCharLength(halved, i);
    bool drop = (len == 1 && halved[i] == '\t') || (len == 2 && halved.compare(i, 2, "\xA1\xA1") == 0);
    if (!drop) out.append(halved, i, len);
    i += len;
  }
  while (gbkReplaceAll(out, "\r\n\r\n", "\r\n")) {
  }
  return out;
}

std::string geturlcans(std::string_view address, std::string_view name) {
  std::size_t at = std::string_view::npos;
  std::size_t keyLength = name.size() + 2;
  for (char lead : {'?', '&'}) {
    std::string key = std::string(1, lead) + std::string(name) + "=";
    at = address.find(key);
    if (at != std::string_view::npos) break;
  }
  if (at == std::string_view::npos) return {};
  std::string_view value = address.substr(at + keyLength);
  return std::string(value.substr(0, value.find('&')));
}

std::string geturlcansx(std::string_view address, std::string_view name) {
  // UTF-8 never has an ASCII byte inside a multi-byte character, so plain byte
  // search finds "[", "]" and the escapes exactly; a GBK walk would pair the
  // bytes of a UTF-8 character wrongly and swallow a following "@" or "]".
  std::string key = "[" + std::string(name) + "/";
  std::size_t at = address.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view value = address.substr(at + key.size());
  std::string out(value.substr(0, value.find(']')));
  replaceBytes(out, "%20", " ");
  replaceBytes(out, "$@", "[");
  replaceBytes(out, "@$", "]");
  return out;
}

}  // namespace tml::rules
