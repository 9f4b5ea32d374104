// The codec keeps every byte: GBK -> UTF-8 -> GBK gives the bytes back, and
// clean UTF-8 -> GBK -> UTF-8 gives the text back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = tml::text::gbkToUtf8(bytes);
  if (tml::text::utf8ToGbk(utf8) != bytes) std::abort();
  if (tml::text::isCleanUtf8(bytes) && tml::text::gbkToUtf8(tml::text::utf8ToGbk(bytes)) != bytes)
    std::abort();
  return 0;
}
