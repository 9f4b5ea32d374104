# Writes OUT, a C++ file defining FUNC(): the name and bytes of every file in
# FILES (separated by "|", as a list cannot pass through a command line).
string(REPLACE "|" ";" files "${FILES}")
set(arrays "")
set(entries "")
set(i 0)
foreach(file IN LISTS files)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  get_filename_component(name ${file} NAME)
  string(APPEND arrays "constexpr char k${i}[] = {${bytes} 0};\n")
  string(APPEND entries "      {\"${name}\", {k${i}, sizeof k${i} - 1}},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE ${OUT}.tmp
"#include <string_view>\n"
"#include <utility>\n"
"#include <vector>\n"
"namespace tml::devserver {\n"
"namespace {\n"
"${arrays}"
"}  // namespace\n"
"std::vector<std::pair<std::string_view, std::string_view>> ${FUNC}() {\n"
"  return {\n${entries}  };\n"
"}\n"
"}  // namespace tml::devserver\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
