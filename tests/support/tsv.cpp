/*
 * Splits text into cells so that tests can make assertions on tabular output.
 */
#include "support/tsv.h"

#include <sstream>

namespace tml::test {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  // getline drops a trailing empty field, so "a,b," gives {"a","b"} and "" gives no fields at all.
  for (std::string part; std::getline(in, part, sep);) out.push_back(part);
  return out;
}

std::vector<std::vector<std::string>> rows(const std::string& tsv) {
  std::vector<std::vector<std::string>> out;
  std::size_t pos = 0;
  while (pos < tsv.size()) {
    std::size_t end = tsv.find('\n', pos);
    if (end == std::string::npos) end = tsv.size();
    std::vector<std::string> cells;
    std::string line = tsv.substr(pos, end - pos);
    std::size_t c = 0;
    for (std::size_t t; (t = line.find('\t', c)) != std::string::npos; c = t + 1)
      cells.push_back(line.substr(c, t - c));
    cells.push_back(line.substr(c));
    out.push_back(cells);
    // An empty line gives a row with one empty cell, but a final newline adds no row:
    // "a\tb\n\nc\n" gives {{a,b},{""},{c}}.
    pos = end + 1;
  }
  return out;
}

}  // namespace tml::test
