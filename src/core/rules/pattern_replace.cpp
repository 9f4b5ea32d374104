#include "rules/pattern_replace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "rules/gbk_text.h"

namespace tml::rules {

std::size_t maxResultSize(std::size_t inputSize) {
  const std::size_t grown =
      inputSize > kMaxResultBytes / kResultGrowth ? kMaxResultBytes : inputSize * kResultGrowth;
  return std::min(kMaxResultBytes, std::max(grown, kSmallResultBytes));
}

StepsResult replaceValuesStepwise(const RuleContext& context, std::string_view text,
                                  const std::vector<ValueStep>& steps, std::size_t maxSize) {
  StepsResult result;
  result.text.assign(text);
  std::uint64_t work = 0;
  for (const ValueStep& step : steps) {
    if (context.stopRequested()) return {StepsStatus::Stopped, {}};
    work += result.text.size();
    if (work > kReplaceWorkBytes) return {StepsStatus::LimitHit, {}};
    if (gbkReplaceAllWithin(result.text, step.value, step.replacement, maxSize) == ReplaceResult::TooLarge)
      return {StepsStatus::LimitHit, {}};
  }
  return result;
}

namespace {

// Every occurrence of every value begins with the same byte, one that always
// begins a character, so occurrences are found at any byte offset where that
// byte stands and the text between them never changes. The proof that one
// pass gives the step-by-step result rests on four checks:
//  - no value is a prefix of another or occurs inside another;
//  - the occurrences of the values in the text do not overlap;
//  - a replacement holds the first byte only where a copy of its own value
//    begins (values holding that byte only at their start), so a later step
//    of another value finds nothing in it, and a later step of its own value
//    finds exactly those copies;
//  - no text that precedes an occurrence and begins with the first byte is
//    the beginning of a longer value, so no occurrence can form across the
//    edge of a replacement, whatever was already replaced around it.
// Each occurrence then turns into what its value becomes through its own
// steps, independently of everything else.
class OnePass {
 public:
  OnePass(std::string_view text, const std::vector<ValueStep>& steps, std::size_t maxSize)
      : m_text(text), m_steps(steps), m_maxSize(maxSize) {}

  StepsResult run() {
    if (!collectValues()) return unproven();
    if (m_values.empty()) return {StepsStatus::Done, std::string(m_text)};
    if (!checkReplacements() || !sortAndCheckPrefixes() || !checkContainment() || !findOccurrences() ||
        !checkEdges())
      return unproven();
    return assemble();
  }

 private:
  struct Value {
    std::string_view text;
    std::vector<std::size_t> steps;  // indexes into m_steps, in order
    bool grows = false;              // a replacement holds copies of the value
    std::size_t occurrences = 0;
    bool started = false;  // its first step has replaced it
    std::string final;     // what each occurrence has become
  };
  struct Occurrence {
    std::size_t offset;
    Value* value;
  };

  static StepsResult unproven() { return {StepsStatus::Unproven, {}}; }

  bool collectValues() {
    std::unordered_map<std::string_view, std::size_t> index;
    m_valueOfStep.assign(m_steps.size(), 0);
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
      std::string_view v = m_steps[i].value;
      if (v.empty()) continue;  // replaces nothing
      auto [it, added] = index.emplace(v, m_values.size());
      if (added) m_values.push_back({v, {}, false, 0, false, {}});
      m_values[it->second].steps.push_back(i);
      m_valueOfStep[i] = it->second;
    }
    if (m_values.empty()) return true;
    m_first = m_values.front().text.front();
    if (!gbkAlwaysStartsCharacter(static_cast<unsigned char>(m_first))) return false;
    for (const Value& v : m_values) {
      if (v.text.front() != m_first) return false;
      m_maxLength = std::max(m_maxLength, v.text.size());
      if (v.text.size() == 1)
        m_anySecond = true;
      else
        m_second[static_cast<unsigned char>(v.text[1])] = true;
    }
    return true;
  }

  // Most places where the first byte stands begin no value; their second
  // byte tells so without a search.
  bool mayBeginValue(std::string_view s) const {
    return m_anySecond || s.size() < 2 || m_second[static_cast<unsigned char>(s[1])];
  }

  bool checkReplacements() {
    for (Value& v : m_values) {
      for (std::size_t i : v.steps) {
        std::string_view r = m_steps[i].replacement;
        for (std::size_t at = r.find(m_first); at != std::string_view::npos; at = r.find(m_first, at)) {
          if (r.compare(at, v.text.size(), v.text) != 0) return false;
          v.grows = true;
          at += v.text.size();
        }
      }
      if (v.grows && v.text.find(m_first, 1) != std::string_view::npos) return false;
    }
    return true;
  }

  bool sortAndCheckPrefixes() {
    m_sorted.reserve(m_values.size());
    for (Value& v : m_values) m_sorted.push_back(&v);
    std::sort(m_sorted.begin(), m_sorted.end(),
              [](const Value* a, const Value* b) { return a->text < b->text; });
    for (std::size_t i = 1; i < m_sorted.size(); ++i)
      if (m_sorted[i]->text.starts_with(m_sorted[i - 1]->text)) return false;
    return true;
  }

  // The value that s begins with. With no value a prefix of another, that can
  // only be the greatest value not above s.
  Value* valueAt(std::string_view s) const {
    if (!mayBeginValue(s)) return nullptr;
    auto it = std::upper_bound(m_sorted.begin(), m_sorted.end(), s,
                               [](std::string_view key, const Value* v) { return key < v->text; });
    if (it == m_sorted.begin()) return nullptr;
    Value* v = *(it - 1);
    return s.starts_with(v->text) ? v : nullptr;
  }

  // Whether some value is longer than s and begins with it.
  bool someValueExtends(std::string_view s) const {
    if (!mayBeginValue(s)) return false;
    auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), s,
                               [](const Value* v, std::string_view key) { return v->text < key; });
    return it != m_sorted.end() && (*it)->text.size() > s.size() && (*it)->text.starts_with(s);
  }

  bool checkContainment() const {
    for (const Value& v : m_values) {
      for (std::size_t at = v.text.find(m_first, 1); at != std::string_view::npos;
           at = v.text.find(m_first, at + 1))
        if (valueAt(v.text.substr(at))) return false;
    }
    return true;
  }

  bool findOccurrences() {
    std::size_t end = 0;
    for (std::size_t at = m_text.find(m_first); at != std::string_view::npos;
         at = m_text.find(m_first, at + 1)) {
      Value* v = valueAt(m_text.substr(at));
      if (!v) continue;
      if (at < end) return false;
      m_occurrences.push_back({at, v});
      ++v->occurrences;
      end = at + v->text.size();
    }
    return true;
  }

  bool checkEdges() const {
    std::size_t previousStart = 0;
    bool first = true;
    for (const Occurrence& o : m_occurrences) {
      std::size_t from = o.offset >= m_maxLength ? o.offset - m_maxLength + 1 : 0;
      if (!first) from = std::max(from, previousStart + 1);
      for (std::size_t at = m_text.find(m_first, from); at < o.offset; at = m_text.find(m_first, at + 1))
        if (someValueExtends(m_text.substr(at, o.offset - at))) return false;
      previousStart = o.offset;
      first = false;
    }
    return true;
  }

  // Follows the steps in their order, as the step-by-step form would, to
  // give up exactly where it would: at the first step whose result grows
  // past the limit.
  StepsResult assemble() {
    const std::size_t maxSize = m_maxSize;
    std::uint64_t size = m_text.size();
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
      const ValueStep& step = m_steps[i];
      if (step.value.empty()) continue;
      Value& v = m_values[m_valueOfStep[i]];
      if (v.occurrences == 0) continue;
      std::uint64_t before = 0, after = 0;
      if (!v.started) {
        v.started = true;
        v.final = step.replacement;
        before = v.text.size();
        after = v.final.size();
      } else {
        if (!v.grows) continue;
        const std::size_t copies = countCopies(v.final, v.text);
        if (copies == 0) continue;
        before = v.final.size();
        after = v.final.size() - copies * v.text.size() + copies * step.replacement.size();
        if (after > maxSize) return {StepsStatus::LimitHit, {}};
        gbkReplaceAll(v.final, v.text, step.replacement);
      }
      const std::uint64_t next = size - v.occurrences * before + v.occurrences * after;
      if (step.replacement.size() > step.value.size() && next > maxSize) return {StepsStatus::LimitHit, {}};
      size = next;
    }
    StepsResult result;
    result.text.reserve(size);
    std::size_t done = 0;
    for (const Occurrence& o : m_occurrences) {
      result.text.append(m_text, done, o.offset - done);
      result.text.append(o.value->final);
      done = o.offset + o.value->text.size();
    }
    result.text.append(m_text, done);
    return result;
  }

  static std::size_t countCopies(std::string_view s, std::string_view v) {
    std::size_t n = 0;
    for (std::size_t at = s.find(v); at != std::string_view::npos; at = s.find(v, at + v.size())) ++n;
    return n;
  }

  std::string_view m_text;
  const std::vector<ValueStep>& m_steps;
  std::vector<Value> m_values;
  std::vector<std::size_t> m_valueOfStep;
  std::vector<Value*> m_sorted;
  std::vector<Occurrence> m_occurrences;
  const std::size_t m_maxSize;
  char m_first = 0;
  std::array<bool, 256> m_second{};
  bool m_anySecond = false;
  std::size_t m_maxLength = 0;
};

}  // namespace

StepsResult replaceValuesInOnePass(std::string_view text, const std::vector<ValueStep>& steps,
                                   std::size_t maxSize) {
  return OnePass(text, steps, maxSize).run();
}

StepsResult replaceValues(const RuleContext& context, std::string_view text,
                          const std::vector<ValueStep>& steps, std::size_t maxSize) {
  StepsResult fast = replaceValuesInOnePass(text, steps, maxSize);
  if (fast.status != StepsStatus::Unproven) return fast;
  return replaceValuesStepwise(context, text, steps, maxSize);
}

}  // namespace tml::rules
