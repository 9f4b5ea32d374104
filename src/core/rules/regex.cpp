#include "rules/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>
#include <chrono>
#include <list>
#include <unordered_map>
#include <utility>

namespace tml::rules {

namespace {

using Clock = std::chrono::steady_clock;

// Subjects are made valid UTF-8 before matching (see ReadableSubject) and
// matched with PCRE2_NO_UTF_CHECK. PCRE2_MATCH_INVALID_UTF stays off: with it
// the JIT of PCRE2 10.42 lets \D, \W and \S fail on every non-ASCII character.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                                     PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY |
                                     PCRE2_NEVER_BACKSLASH_C | PCRE2_NEVER_UCP | PCRE2_CASELESS;

// Per match attempt at one start position: enough for any sane rule on a large
// page, small enough that exponential backtracking stops within milliseconds.
constexpr uint32_t kMatchLimit = 10'000'000;
// Nesting of backtracking points (a repeated group over a long stretch of
// text). The JIT stack bounds it for compiled code; the depth and heap limits
// bound the interpreter, which runs only when JIT compilation failed and which
// would otherwise spend seconds growing its frames before the match limit.
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 16 * 1024 * 1024;
constexpr uint32_t kDepthLimit = 200'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
// The match limit bounds one start position only; a pattern that does a large
// but bounded amount of work at every position of a long page is stopped by a
// work count over the whole search. A callout at the start of every attempt
// and after every repeat reports to the count: one unit per report plus the
// characters the attempt reached beyond what it had reached before, so a scan
// that runs to the end of the page from every start position counts
// quadratically even where PCRE2 makes the repeat possessive and backtracks
// nothing. Between two reports an attempt runs through no repeat, so its work
// there is bounded by the pattern. Callouts only after repeats, not before
// every item, keep plain matching near the speed of the bare pattern. A sane
// rule spends a few units per character of the page; the budget allows
// several times that, and the same search gives up on every machine alike.
constexpr uint64_t kWorkBase = 16'000'000;
constexpr uint64_t kWorkPerByte = 16;
// Only a last resort for what the counts do not see; far above what a rule
// within its work budget takes on a busy machine.
constexpr auto kSearchDeadline = std::chrono::seconds(10);
// The stop flag and the clock are read every so many callouts, and also after
// every so much counted work, since one callout may follow a long scan.
constexpr unsigned kClockEvery = 4096;
constexpr uint64_t kClockEveryWork = 1 << 20;
constexpr size_t kCacheCapacity = 64;
constexpr uint32_t kStartCallout = 255;
constexpr uint32_t kRepeatCallout = 254;

struct SearchBudget {
  uint64_t work = 0;
  uint64_t limit = 0;
  size_t start = static_cast<size_t>(-1);
  size_t reached = 0;
  unsigned ticks = 0;
  uint64_t nextCheck = kClockEveryWork;
  Clock::time_point deadline;
  const std::atomic<bool>* stop = nullptr;
};

int onCallout(pcre2_callout_block* block, void* data) {
  auto* budget = static_cast<SearchBudget*>(data);
  if (block->start_match != budget->start) {
    budget->start = block->start_match;
    budget->reached = block->start_match;
  }
  if (block->current_position > budget->reached) {
    budget->work += block->current_position - budget->reached;
    budget->reached = block->current_position;
  }
  if (++budget->work > budget->limit) return PCRE2_ERROR_CALLOUT;
  if (++budget->ticks % kClockEvery == 0 || budget->work >= budget->nextCheck) {
    budget->nextCheck = budget->work + kClockEveryWork;
    if (budget->stop && budget->stop->load(std::memory_order_relaxed)) return PCRE2_ERROR_CALLOUT;
    if (Clock::now() > budget->deadline) return PCRE2_ERROR_CALLOUT;
  }
  return 0;
}

struct ThreadState {
  pcre2_compile_context* compileContext = nullptr;
  pcre2_match_context* matchContext = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
  std::list<std::pair<std::string, std::shared_ptr<const CompiledRegex>>> lru;
  std::unordered_map<std::string, decltype(lru)::iterator> index;

  ThreadState() {
    compileContext = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(compileContext, PCRE2_NEWLINE_LF);
    matchContext = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(matchContext, kMatchLimit);
    pcre2_set_depth_limit(matchContext, kDepthLimit);
    pcre2_set_heap_limit(matchContext, kHeapLimitKiB);
    jitStack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    if (jitStack) pcre2_jit_stack_assign(matchContext, nullptr, jitStack);
  }
  ~ThreadState() {
    index.clear();
    lru.clear();
    pcre2_jit_stack_free(jitStack);
    pcre2_match_context_free(matchContext);
    pcre2_compile_context_free(compileContext);
  }
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;
};

ThreadState& threadState() {
  thread_local ThreadState state;
  return state;
}

pcre2_code* compileRaw(std::string_view pattern, pcre2_compile_context* context, uint32_t extraOptions = 0) {
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                       kCompileOptions | extraOptions, &error, &errorOffset, context);
}

uint32_t captureCount(const pcre2_code* code) {
  uint32_t n = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

// Length of the well-formed UTF-8 character at pos (no overlong form, no
// surrogate, nothing above U+10FFFF); 0 when none starts there.
size_t wellFormedLength(const unsigned char* s, size_t pos, size_t n) {
  const unsigned char c = s[pos];
  if (c < 0x80) return 1;
  auto continues = [&](size_t k, unsigned char lo, unsigned char hi) {
    return pos + k < n && s[pos + k] >= lo && s[pos + k] <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) return continues(1, 0x80, 0xBF) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
    return continues(1, lo, hi) && continues(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
    return continues(1, lo, hi) && continues(2, 0x80, 0xBF) && continues(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The codec keeps undecodable bytes as U+DC80..U+DCFF, which UTF-8 writes as
// ED B2 xx / ED B3 xx.
bool isEscapedByte(const unsigned char* s, size_t pos, size_t n) {
  return s[pos] == 0xED && pos + 2 < n && (s[pos + 1] == 0xB2 || s[pos + 1] == 0xB3) && s[pos + 2] >= 0x80 &&
         s[pos + 2] <= 0xBF;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// What PCRE2 matches: always valid UTF-8, because matching runs without its
// own check. An escaped byte of the codec reads as U+FFFD, which has the same
// length; any other byte that starts no well-formed character (text that did
// not come through the codec) reads as one U+FFFD as well, and positions are
// mapped back to the original bytes.
class ReadableSubject {
 public:
  explicit ReadableSubject(std::string_view text) : m_view(text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    bool escapes = false;
    bool stray = false;
    for (size_t i = 0; i < n && !stray;) {
      if (s[i] < 0x80) {
        ++i;
      } else if (size_t len = wellFormedLength(s, i, n)) {
        i += len;
      } else if (isEscapedByte(s, i, n)) {
        escapes = true;
        i += 3;
      } else {
        stray = true;
      }
    }
    if (!escapes && !stray) return;
    m_storage.reserve(n + 8);
    if (stray) m_origin.reserve(n + 9);
    for (size_t i = 0; i < n;) {
      size_t len = wellFormedLength(s, i, n);
      size_t taken = len;
      if (len) {
        m_storage.append(text, i, len);
      } else {
        taken = isEscapedByte(s, i, n) ? 3 : 1;
        m_storage.append(kReplacement, 3);
      }
      if (stray)
        for (size_t k = m_origin.size(); k < m_storage.size(); ++k) m_origin.push_back(i);
      i += taken;
    }
    if (stray) m_origin.push_back(n);
    m_view = m_storage;
  }
  ReadableSubject(const ReadableSubject&) = delete;
  ReadableSubject& operator=(const ReadableSubject&) = delete;

  std::string_view view() const { return m_view; }
  // The offset in the original text of a character boundary of view().
  size_t original(size_t pos) const { return m_origin.empty() ? pos : m_origin[pos]; }

 private:
  std::string_view m_view;
  std::string m_storage;
  std::vector<size_t> m_origin;  // empty when every offset is the same
};

size_t nextCharacter(std::string_view text, size_t pos) {
  if (pos >= text.size()) return text.size() + 1;
  ++pos;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

struct CompiledRegex {
  pcre2_code* code = nullptr;
  uint32_t groups = 0;

  CompiledRegex() = default;
  CompiledRegex(const CompiledRegex&) = delete;
  CompiledRegex& operator=(const CompiledRegex&) = delete;
  ~CompiledRegex() { pcre2_code_free(code); }
};

namespace {

// In ECMAScript "[" inside a class is an ordinary character, and a class may
// start with ":", "." or "="; PCRE2 reads "[:...:]", "[. ... .]" and "[=...=]"
// there as POSIX classes (or refuses them). Escaping those characters keeps
// ECMAScript's meaning: a backslash before punctuation is always literal.
std::string withPlainClassBrackets(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 8);
  bool inClass = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      out += c;
      out += pattern[++i];
      continue;
    }
    if (!inClass && c == '[') {
      inClass = true;
      out += c;
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') out += pattern[++i];
      if (i + 1 < pattern.size() &&
          (pattern[i + 1] == ':' || pattern[i + 1] == '.' || pattern[i + 1] == '=')) {
        out += '\\';
        out += pattern[++i];
      }
      continue;
    }
    if (inClass && c == '[') {
      out += "\\[";
      continue;
    }
    if (inClass && c == ']') inClass = false;
    out += c;
  }
  return out;
}

// Length of the repeat quantifier at pos ("*", "+", "?" or "{n}", "{n,}",
// "{n,m}"), 0 when there is none; a "{" that opens no such quantifier is a
// plain character.
size_t quantifierLength(std::string_view pattern, size_t pos) {
  if (pos >= pattern.size()) return 0;
  const char c = pattern[pos];
  if (c == '*' || c == '+' || c == '?') return 1;
  if (c != '{') return 0;
  auto digits = [&](size_t i) {
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') ++i;
    return i;
  };
  size_t i = digits(pos + 1);
  if (i == pos + 1 || i >= pattern.size()) return 0;
  if (pattern[i] == ',') i = digits(i + 1);
  if (i >= pattern.size() || pattern[i] != '}') return 0;
  return i + 1 - pos;
}

// The pattern with a callout after every repeat (after its lazy or possessive
// mark too). Quoted text (\Q...\E), classes, escapes, comments and the "?" or
// "*" that opens a group or verb are copied as they are: the callouts go only
// where an item has just ended, so they change no match.
std::string withRepeatCallouts(std::string_view pattern) {
  const std::string callout = "(?C" + std::to_string(kRepeatCallout) + ")";
  std::string out;
  out.reserve(pattern.size() * 2);
  bool inClass = false;
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size() && pattern[i + 1] == 'Q') {
      const size_t end = pattern.find("\\E", i + 2);
      const size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
      out.append(pattern, i, stop - i);
      i = stop;
      continue;
    }
    if (c == '\\' && i + 1 < pattern.size()) {
      out.append(pattern, i, 2);
      i += 2;
      continue;
    }
    // As in ECMAScript, "]" right after "[" or "[^" ends the class ("[]" and
    // "[^]"); the compile options make PCRE2 read it so too.
    if (inClass || c == '[') {
      if (c == '[')
        inClass = true;
      else if (c == ']')
        inClass = false;
      out += c;
      ++i;
      continue;
    }
    if (c == '(' && i + 2 < pattern.size() && pattern[i + 1] == '?' && pattern[i + 2] == '#') {
      const size_t end = pattern.find(')', i);
      const size_t stop = end == std::string_view::npos ? pattern.size() : end + 1;
      out.append(pattern, i, stop - i);
      i = stop;
      continue;
    }
    if (c == '(' && i + 1 < pattern.size() && (pattern[i + 1] == '?' || pattern[i + 1] == '*')) {
      out.append(pattern, i, 2);
      i += 2;
      continue;
    }
    if (size_t n = quantifierLength(pattern, i)) {
      // The whole run of quantifier marks ("*?", "{2,}+") stays together.
      do {
        out.append(pattern, i, n);
        i += n;
      } while ((n = quantifierLength(pattern, i)) != 0);
      out += callout;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// Whether the pattern may call a group as a subroutine or recurse ("(?R)",
// "(?1)", "(?-1)", "(?&name)", "(?P>name)", "\g<1>"), which repeats work
// without any repeat in the pattern, or may turn on extended syntax ("(?x)"),
// whose comments hide classes and repeats from withRepeatCallouts. Those
// patterns report before every item instead. Read loosely: a false alarm
// only costs speed.
bool needsCalloutBeforeEveryItem(std::string_view pattern) {
  for (size_t i = 0; i + 2 < pattern.size(); ++i) {
    const char a = pattern[i];
    const char b = pattern[i + 1];
    const char c = pattern[i + 2];
    if (a == '(' && b == '?') {
      for (size_t k = i + 2; k < pattern.size() && (std::isalpha(static_cast<unsigned char>(pattern[k])) ||
                                                    pattern[k] == '-' || pattern[k] == '^');
           ++k)
        if (pattern[k] == 'x') return true;
      if (c == 'R' || c == '&' || c == '+' || (c >= '0' && c <= '9')) return true;
      if (c == '-' && i + 3 < pattern.size() && pattern[i + 3] >= '0' && pattern[i + 3] <= '9') return true;
      if (c == 'P' && i + 3 < pattern.size() && pattern[i + 3] == '>') return true;
    }
    if (a == '\\' && b == 'g' && (c == '<' || c == '\'')) return true;
  }
  return false;
}

std::shared_ptr<const CompiledRegex> build(std::string_view original, pcre2_compile_context* context) {
  const std::string pattern = withPlainClassBrackets(original);
  // The raw pattern decides validity and the group count; matching then uses
  // the same pattern with a callout at the start and after every repeat (or
  // before every item), which is where the search budget is counted. A pattern that is valid only one way
  // (leading "(*" verbs, unterminated \Q, unbalanced parentheses) is no
  // ECMAScript pattern, and refusing it keeps every match under the budget.
  pcre2_code* raw = compileRaw(pattern, context);
  if (!raw) return nullptr;
  const uint32_t groups = captureCount(raw);
  pcre2_code_free(raw);
  std::string guarded = "(?C" + std::to_string(kStartCallout) + ")(?:";
  const bool everyItem = needsCalloutBeforeEveryItem(pattern);
  guarded.append(everyItem ? pattern : withRepeatCallouts(pattern));
  guarded += ')';
  pcre2_code* code = compileRaw(guarded, context, everyItem ? PCRE2_AUTO_CALLOUT : 0);
  if (!code) return nullptr;
  if (captureCount(code) != groups) {
    pcre2_code_free(code);
    return nullptr;
  }
  auto compiled = std::make_shared<CompiledRegex>();
  compiled->code = code;
  compiled->groups = groups;
  // Without JIT the interpreter runs the same pattern, only slower.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return compiled;
}

}  // namespace

std::optional<Regex> Regex::compile(std::string_view pattern) {
  ThreadState& state = threadState();
  std::string key(pattern);
  if (auto it = state.index.find(key); it != state.index.end()) {
    state.lru.splice(state.lru.begin(), state.lru, it->second);
    if (!it->second->second) return std::nullopt;
    return Regex(it->second->second);
  }
  std::shared_ptr<const CompiledRegex> compiled = build(pattern, state.compileContext);
  state.lru.emplace_front(key, compiled);
  state.index.emplace(std::move(key), state.lru.begin());
  if (state.lru.size() > kCacheCapacity) {
    state.index.erase(state.lru.back().first);
    state.lru.pop_back();
  }
  if (!compiled) return std::nullopt;
  return Regex(std::move(compiled));
}

std::size_t Regex::groupCount() const { return m_compiled ? m_compiled->groups : 0; }

std::optional<std::vector<RegexMatch>> Regex::findAll(std::string_view text, std::size_t maxMatches,
                                                      const std::atomic<bool>* stop) const {
  std::vector<RegexMatch> matches;
  if (!m_compiled || maxMatches == 0) return matches;
  ThreadState& state = threadState();

  const ReadableSubject readable(text);
  const std::string_view subject = readable.view();

  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(m_compiled->code, nullptr));
  if (!data) return std::nullopt;
  SearchBudget budget;
  budget.limit = kWorkBase + kWorkPerByte * subject.size();
  budget.deadline = Clock::now() + kSearchDeadline;
  budget.stop = stop;
  pcre2_set_callout(state.matchContext, onCallout, &budget);

  const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
  const uint32_t groups = m_compiled->groups;
  size_t offset = 0;
  while (offset <= subject.size() && matches.size() < maxMatches) {
    int rc = pcre2_match(m_compiled->code, bytes, subject.size(), offset, PCRE2_NO_UTF_CHECK, data.get(),
                         state.matchContext);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) {
      pcre2_set_callout(state.matchContext, nullptr, nullptr);
      return std::nullopt;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    size_t start = ovector[0];
    size_t end = ovector[1];
    if (start > end || end > subject.size()) {
      pcre2_set_callout(state.matchContext, nullptr, nullptr);
      return std::nullopt;
    }
    RegexMatch& match = matches.emplace_back();
    const size_t from = readable.original(start);
    match.offset = from;
    match.value.assign(text.substr(from, readable.original(end) - from));
    match.groups.resize(groups);
    for (uint32_t k = 1; k <= groups && static_cast<int>(k) < rc; ++k) {
      PCRE2_SIZE s = ovector[2 * k];
      PCRE2_SIZE e = ovector[2 * k + 1];
      if (s != PCRE2_UNSET && e != PCRE2_UNSET && s <= e && e <= subject.size()) {
        const size_t groupFrom = readable.original(s);
        match.groups[k - 1].assign(text.substr(groupFrom, readable.original(e) - groupFrom));
      }
    }
    offset = end == start ? nextCharacter(subject, end) : end;
  }
  pcre2_set_callout(state.matchContext, nullptr, nullptr);
  return matches;
}

std::optional<std::optional<RegexMatch>> Regex::findFirst(std::string_view utf8,
                                                          const std::atomic<bool>* stop) const {
  auto found = findAll(utf8, 1, stop);
  if (!found) return std::nullopt;
  if (found->empty()) return std::optional<RegexMatch>();
  return std::optional<RegexMatch>(std::move(found->front()));
}

}  // namespace tml::rules
