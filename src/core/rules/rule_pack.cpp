#include "rules/rule_pack.h"

#include <fstream>
#include <limits>

#include "text/readtxt.h"

namespace tml::rules {
namespace {

constexpr std::size_t kLengthBytes = 4;

std::int32_t decodeLength(const unsigned char* p) {
  const std::uint32_t u = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                          (std::uint32_t(p[3]) << 24);
  return static_cast<std::int32_t>(u);
}

void appendLength(std::string& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

}  // namespace

std::optional<std::string> packBlock(std::string_view pack, int n) {
  if (n < 0) return std::nullopt;
  std::size_t pos = 0;
  for (int i = 0;; ++i) {
    if (pack.size() - pos < kLengthBytes) return std::nullopt;
    const std::int32_t len = decodeLength(reinterpret_cast<const unsigned char*>(pack.data() + pos));
    pos += kLengthBytes;
    if (len < 0 || static_cast<std::size_t>(len) > pack.size() - pos) return std::nullopt;
    if (i == n) return std::string(pack.substr(pos, static_cast<std::size_t>(len)));
    pos += static_cast<std::size_t>(len);
  }
}

std::optional<std::string> readPackBlock(const std::filesystem::path& packFile, int n) {
  if (n < 0) return std::nullopt;
  std::ifstream in(packFile, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::streamoff pos = 0;
  for (int i = 0;; ++i) {
    if (size - pos < static_cast<std::streamoff>(kLengthBytes)) return std::nullopt;
    unsigned char head[kLengthBytes];
    in.seekg(pos);
    if (!in.read(reinterpret_cast<char*>(head), kLengthBytes)) return std::nullopt;
    const std::int32_t len = decodeLength(head);
    pos += kLengthBytes;
    if (len < 0 || len > size - pos) return std::nullopt;
    if (i == n) {
      std::string text(static_cast<std::size_t>(len), '\0');
      if (len > 0 && !in.read(text.data(), len)) return std::nullopt;
      return text;
    }
    pos += len;
  }
}

std::string getsetstr(const std::filesystem::path& packFile, int n) {
  auto block = readPackBlock(packFile, n);
  if (!block) return {};
  return text::normaliseLines(*block);
}

std::string buildPack(const std::vector<std::string>& blocks) {
  std::size_t total = 0;
  for (const auto& b : blocks) total += kLengthBytes + b.size();
  std::string out;
  out.reserve(total);
  for (const auto& b : blocks) {
    appendLength(out, static_cast<std::uint32_t>(b.size()));
    out += b;
  }
  return out;
}

std::optional<std::vector<std::string>> splitPack(std::string_view pack, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::vector<std::string>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::vector<std::string> blocks;
  std::size_t pos = 0;
  while (pos < pack.size()) {
    const std::string where = "block " + std::to_string(blocks.size()) + " at byte " + std::to_string(pos);
    if (pack.size() - pos < kLengthBytes) return fail(where + ": length field cut short");
    const std::int32_t len = decodeLength(reinterpret_cast<const unsigned char*>(pack.data() + pos));
    pos += kLengthBytes;
    if (len < 0) return fail(where + ": negative length " + std::to_string(len));
    if (static_cast<std::size_t>(len) > pack.size() - pos) {
      return fail(where + ": length " + std::to_string(len) + " runs past the end of the file");
    }
    blocks.emplace_back(pack.substr(pos, static_cast<std::size_t>(len)));
    pos += static_cast<std::size_t>(len);
  }
  return blocks;
}

}  // namespace tml::rules
