#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tml::devserver {

// Deterministic Chinese novel text: the same (seed, site, book, chapter) always
// gives the same names and paragraphs, so pages can be generated on request
// and tests can predict them. All text is UTF-8.
class NovelGen {
 public:
  explicit NovelGen(std::uint64_t seed = 20261215) : m_seed(seed) {}

  std::string bookName(int site, int book) const;
  std::string authorName(int site, int book) const;
  std::string chapterTitle(int site, int book, int chapter) const;  // without the "第N章" prefix
  std::string volumeTitle(int site, int book, int volume) const;    // without the "第N卷" prefix
  std::vector<std::string> paragraphs(int site, int book, int chapter) const;

 private:
  std::uint64_t m_seed;
};

// 1 -> 一, 12 -> 十二, 305 -> 三百零五, 3000 -> 三千.
std::string chineseNumber(int n);

}  // namespace tml::devserver
