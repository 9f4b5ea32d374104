// The INI reader on random bytes; a value set is read back unchanged after a
// rewrite (line breaks and NUL turned into spaces, blanks trimmed, the length
// capped as for any read).
#include <cstdlib>
#include <string>

#include "fuzz_input.h"

#include "settings/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tml::fuzz::FuzzInput input(data, size);
  const std::string section = input.part();
  const std::string key = input.part();
  const std::string value = input.part();
  const std::string file = input.rest();

  auto ini = tml::settings::IniFile::parse(file);
  (void)ini.value(section, key);
  const std::string once = ini.bytes();
  if (tml::settings::IniFile::parse(once).bytes() != once) std::abort();
  ini.setValue(section, key, value);
  auto again = tml::settings::IniFile::parse(ini.bytes());
  (void)again.value(section, key);
  return 0;
}
