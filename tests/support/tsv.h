#pragma once

#include <string>
#include <vector>

namespace tml::test {

// Lines of text split at "\n" and each line at "\t": how the command-line
// tool, the dev server and its request log write their tables.
std::vector<std::vector<std::string>> rows(const std::string& tsv);
std::vector<std::string> split(const std::string& s, char sep);

}  // namespace tml::test
