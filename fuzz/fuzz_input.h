#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tml::fuzz {

// Cuts the fuzzer's bytes into parts: each part but the last is a one-byte
// length (at most what is left) and that many bytes; the last part is the rest.
// Small, so that the seed files stay readable: "\x05hello" then the page.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : m_rest(reinterpret_cast<const char*>(data), size) {}

  std::string part() {
    if (m_rest.empty()) return {};
    std::size_t n = static_cast<unsigned char>(m_rest[0]);
    m_rest.remove_prefix(1);
    if (n > m_rest.size()) n = m_rest.size();
    std::string out(m_rest.substr(0, n));
    m_rest.remove_prefix(n);
    return out;
  }
  std::string rest() {
    std::string out(m_rest);
    m_rest = {};
    return out;
  }

 private:
  std::string_view m_rest;
};

}  // namespace tml::fuzz
