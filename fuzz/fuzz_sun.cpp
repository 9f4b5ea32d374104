// sun (entity decoding) on random text.
#include <cstdint>
#include <string_view>

#include "rules/rule_expr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tml::rules::sun(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
