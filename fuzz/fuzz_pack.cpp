// The rule pack reader on random bytes: a pack that splits builds back to the
// same bytes, and every block read alone equals the one split out.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rules/rule_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view pack(reinterpret_cast<const char*>(data), size);
  auto blocks = tml::rules::splitPack(pack);
  for (int n = 0; n < 3; ++n) {
    auto block = tml::rules::packBlock(pack, n);
    if (blocks && (n < static_cast<int>(blocks->size())) != block.has_value()) std::abort();
    if (blocks && block && *block != (*blocks)[static_cast<std::size_t>(n)]) std::abort();
  }
  if (blocks && tml::rules::buildPack(*blocks) != pack) std::abort();
  return 0;
}
