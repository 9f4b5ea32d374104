/*
 * Picks and applies a response compression for the dev server. chooseEncoding lower-cases an
 * Accept-Encoding header and asks accepts about br first, then gzip, and returns empty when
 * neither is allowed. compressBody then encodes the body with Brotli or zlib. Compression failures
 * throw std::runtime_error.
 */
#include "compression.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>

#include "text/printable.h"

namespace tml::devserver {
namespace {

constexpr int kBrotliQuality = 5;

// Whether a lower-cased Accept-Encoding list names `coding` (or "*") without q=0.
bool accepts(std::string_view list, std::string_view coding) {
  // A "*" entry counts only when the coding is not named. The first entry that names the coding
  // decides at once, wherever it stands relative to "*".
  bool starAccepted = false;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    std::string_view name = item;
    std::string_view params;
    if (const std::size_t semi = item.find(';'); semi != std::string_view::npos) {
      name = item.substr(0, semi);
      params = item.substr(semi + 1);
    }
    name = text::trimBlank(name);
    bool refused = false;
    if (const std::size_t q = params.find("q="); q != std::string_view::npos) {
      std::string_view value = text::trimBlank(params.substr(q + 2));
      // Only q values made of zeros and dots refuse: "q=0" and "q=0.000" do, "q=0.5" does not, and
      // an entry without q accepts.
      refused = !value.empty() && value.find_first_not_of("0.") == std::string_view::npos;
    }
    if (name == coding) return !refused;
    if (name == "*") starAccepted = !refused;
  }
  return starAccepted;
}

std::string brotli(std::string_view body) {
  // The buffer is sized to Brotli's worst case. size goes in as the buffer size and comes back as
  // the number of bytes written.
  std::string out(BrotliEncoderMaxCompressedSize(body.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(kBrotliQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, body.size(),
                             reinterpret_cast<const std::uint8_t*>(body.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string gzip(std::string_view body) {
  z_stream z{};
  // 15 + 16: the largest window, with a gzip header and trailer.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("gzip compression failed");
  }
  // deflateBound covers the whole output, so a single deflate call with Z_FINISH can end the
  // stream.
  std::string out(deflateBound(&z, body.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // The zlib state is freed before the result is checked, so the throw below leaks nothing.
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("gzip compression failed");
  return out;
}

}  // namespace

std::string chooseEncoding(std::string_view acceptEncoding) {
  // Codings are case-insensitive.
  std::string list(acceptEncoding);
  for (char& c : list) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Brotli wins when both are accepted: "gzip, br" gives "br", "br;q=0, gzip" gives "gzip", and
  // "identity" gives empty.
  if (accepts(list, "br")) return "br";
  if (accepts(list, "gzip")) return "gzip";
  return {};
}

std::string compressBody(std::string_view body, std::string_view encoding) {
  // Any encoding other than "br" gets gzip, so callers pass only a non-empty result of
  // chooseEncoding.
  return encoding == "br" ? brotli(body) : gzip(body);
}

}  // namespace tml::devserver
