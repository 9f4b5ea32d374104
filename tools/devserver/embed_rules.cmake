# Writes OUT, a C++ file holding the bytes of SEARCH and SITE (the demo rule
# texts) so that the dev server hands out the same rules the demo pack has.
function(bytes_of file var)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," list "${hex}")
  set(${var} "${list}" PARENT_SCOPE)
endfunction()
bytes_of(${SEARCH} search)
bytes_of(${SITE} site)
file(WRITE ${OUT}.tmp
"#include <string_view>\n"
"namespace tml::devserver {\n"
"namespace {\n"
"constexpr char kSearch[] = {${search} 0};\n"
"constexpr char kSite[] = {${site} 0};\n"
"}  // namespace\n"
"std::string_view demoSearchRules() { return {kSearch, sizeof kSearch - 1}; }\n"
"std::string_view demoSiteRules() { return {kSite, sizeof kSite - 1}; }\n"
"}  // namespace tml::devserver\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
