#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_context.h"
#include "text/readtxt.h"

namespace tml::rules {

// Page text, programs, operands and templates are GBK (GB18030) bytes
// throughout; regular expressions run on the decoded text and their results
// come back as GBK.

// One regular-expression match in GBK: the whole value and groups 1..n, a
// group that took part in no match being empty.
struct RuleMatch {
  std::string value;
  std::vector<std::string> groups;
};

struct RegexMatch;

// A match of the decoded text as the rules see it: value and groups encoded
// back to GBK. Every match a rule reads goes through here.
RuleMatch toRuleMatch(RegexMatch m);

// Every match of pattern in text, left to right. nullopt when the expression
// is invalid or matching gave up on it; callers treat both alike. With a
// context, its stop flag ends the search early and a search that gave up is
// recorded in its outcome.
std::optional<std::vector<RuleMatch>> matchAll(std::string_view text, std::string_view pattern,
                                               RuleContext* context = nullptr);

// The first match; nullopt for an invalid expression, an empty inner optional
// when nothing matches.
std::optional<std::optional<RuleMatch>> matchFirst(std::string_view text, std::string_view pattern,
                                                   RuleContext* context = nullptr);

// Runs a rule program (one operation per line, lines split at CR LF, CR or LF)
// over text. Lines that are not operations change nothing. An operation that
// passes a limit (work, or a result larger than 8 times its text and than
// 64 KiB, or larger than 64 MiB) leaves the text as it was, as a faulty
// expression does, and raises context.outcome; once the context's stop flag
// is set, the remaining lines are skipped.
std::string guizstr(RuleContext& context, std::string_view text, std::string_view program);

// One operation: op "0" convert, "1" cut, "2" replace, "3" pattern replace,
// "4" open a linked page. "[webpath]" in a and b reads the context first. An
// operator or conversion selector that is not listed leaves the text as it is.
std::string getps(RuleContext& context, std::string_view text, std::string_view op, std::string_view a,
                  std::string_view b);

// Fills a template from a match: "[webpath]" first, then "$k" for k = n down
// to 1 by plain replace-all on the growing text. "$0" and numbers above n stay.
std::string regsp(const RuleContext& context, std::string_view templ, const RuleMatch& match);

// regsp, or nothing when the filled template would be longer than maxSize.
std::optional<std::string> regspWithin(const RuleContext& context, std::string_view templ,
                                       const RuleMatch& match, std::size_t maxSize);

// Pattern replacement. Without "$" in replacement every match becomes the
// replacement literally; with "$", each match in turn has every occurrence of
// its value replaced by the replacement filled from that match. An invalid
// expression leaves the text unchanged, as does a search or replacement that
// gave up (recorded in context.outcome).
std::string pregplace(RuleContext& context, std::string_view text, std::string_view pattern,
                      std::string_view replacement);

// Follows the first link that pattern finds: fills addressTemplate from it and
// fetches that address with base tracking (the context's webpath becomes its
// folder). Returns the fetched page; empty text when the expression is
// invalid, nothing matches, the address is empty or the fetch fails.
std::string openhx(RuleContext& context, std::string_view text, std::string_view pattern,
                   std::string_view addressTemplate);

// "#10" becomes LF and "#13" becomes CR, every occurrence.
std::string hcs(std::string_view operand);

// Decodes "&ldquo;", "&rdquo;" and numeric references "&#n;" the way
// String.fromCharCode(n) reads n; a reference that is not such a number stays.
// Stoppable through the context's stop flag and bounded in work; when it gives
// up, the text stays as it was.
std::string sun(RuleContext& context, std::string_view text);
std::string sun(std::string_view text);

// The image file extension by the first two bytes of the data (".jpg" when
// unknown or empty).
std::string getpt(std::string_view bytes);

// Text cleaned for speech: double spaces halved, tabs and ideographic spaces
// removed, blank-line runs (CR LF CR LF) collapsed.
std::string getmarkstr(std::string_view text);

// The value of query parameter name (after "?name=" or else "&name=", up to
// the next "&"), undecoded; empty when absent.
std::string geturlcans(std::string_view address, std::string_view name);

// The value of bracket parameter [name/value], up to the next "]", with "%20"
// read as a space, "$@" as "[" and "@$" as "]"; empty when absent. The address
// is UTF-8, as the browser gives page commands, and so is the value.
std::string geturlcansx(std::string_view address, std::string_view name);

using text::zishutj;

}  // namespace tml::rules
