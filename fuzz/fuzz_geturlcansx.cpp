// geturlcansx (bracket parameters) on a random address and name.
#include <string>

#include "fuzz_input.h"

#include "rules/rule_expr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tml::fuzz::FuzzInput input(data, size);
  const std::string name = input.part();
  const std::string address = input.rest();
  (void)tml::rules::geturlcansx(address, name);
  (void)tml::rules::geturlcans(address, name);
  return 0;
}
