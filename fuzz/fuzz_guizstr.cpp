// guizstr over a random program and a random page. Operation 4 would fetch a
// linked page, so it is turned into an unknown operation: a fuzzer must never
// reach the network.
#include <string>

#include "fuzz_input.h"

#include "rules/rule_expr.h"

namespace {

void withoutFetches(std::string& program) {
  for (std::size_t at = program.find("{{4}}"); at != std::string::npos; at = program.find("{{4}}", at))
    program[at + 2] = '5';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tml::fuzz::FuzzInput input(data, size);
  std::string program = input.part();
  withoutFetches(program);
  const std::string page = input.rest();
  tml::rules::RuleContext context;
  context.webpath = "http://127.0.0.1:9/b/";
  (void)tml::rules::guizstr(context, page, program);
  return 0;
}
