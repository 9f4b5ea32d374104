// Decoding and encoding of ~10 MB of Chinese text, next to glibc iconv doing
// the same conversions.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/codec.h"

namespace {

// Deterministic GBK text: GB2312 characters in sentences with ASCII
// punctuation, full-width commas, and CR LF paragraph breaks.
std::string makeGbkText(size_t size) {
  std::string s;
  s.reserve(size + 64);
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  while (s.size() < size) {
    uint32_t r = next();
    uint32_t kind = r % 100;
    if (kind < 90) {
      s += static_cast<char>(0xB0 + (r >> 7) % 0x47);   // B0..F6
      s += static_cast<char>(0xA1 + (r >> 14) % 0x5E);  // A1..FE
    } else if (kind < 94) {
      s += "\xA3\xAC";  // full-width comma
    } else if (kind < 97) {
      s += ", ";
    } else if (kind < 99) {
      s += ".";
    } else {
      s += "\r\n";
    }
  }
  return s;
}

const std::string& gbkText() {
  static const std::string text = makeGbkText(10 * 1024 * 1024);
  return text;
}

const std::string& utf8Text() {
  static const std::string text = tml::text::gbkToUtf8(gbkText());
  return text;
}

std::string iconvConvert(iconv_t cd, const std::string& in) {
  std::string out(in.size() + in.size() / 2 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  size_t used = 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (srcLeft > 0) {
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = static_cast<size_t>(dst - out.data());
    if (rc == static_cast<size_t>(-1)) {
      if (errno != E2BIG) {
        std::fprintf(stderr, "iconv failed at offset %zu\n", in.size() - srcLeft);
        std::abort();
      }
      out.resize(out.size() * 2);
    }
  }
  out.resize(used);
  return out;
}

void runIconv(benchmark::State& state, const char* to, const char* from, const std::string& in,
              const std::string& expected) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  if (iconvConvert(cd, in) != expected) state.SkipWithError("iconv disagrees with the codec");
  for (auto _ : state) benchmark::DoNotOptimize(iconvConvert(cd, in));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  iconv_close(cd);
}

void BM_DecodeCodec(benchmark::State& state) {
  const std::string& in = gbkText();
  for (auto _ : state) benchmark::DoNotOptimize(tml::text::gbkToUtf8(in));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_DecodeIconv(benchmark::State& state) { runIconv(state, "UTF-8", "GB18030", gbkText(), utf8Text()); }

void BM_EncodeCodec(benchmark::State& state) {
  const std::string& in = utf8Text();
  for (auto _ : state) benchmark::DoNotOptimize(tml::text::utf8ToGbk(in));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_EncodeIconv(benchmark::State& state) { runIconv(state, "GB18030", "UTF-8", utf8Text(), gbkText()); }

// The rule engine converts many short pieces (names, addresses, titles); this
// shows the fixed cost per call.
void BM_DecodeShortCodec(benchmark::State& state) {
  const std::string in = gbkText().substr(0, 40);
  for (auto _ : state) benchmark::DoNotOptimize(tml::text::gbkToUtf8(in));
  state.SetItemsProcessed(state.iterations());
}

void BM_EncodeShortCodec(benchmark::State& state) {
  const std::string in = utf8Text().substr(0, 60);
  for (auto _ : state) benchmark::DoNotOptimize(tml::text::utf8ToGbk(in));
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_DecodeShortCodec);
BENCHMARK(BM_EncodeShortCodec);
BENCHMARK(BM_DecodeCodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeCodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeIconv)->Unit(benchmark::kMillisecond);
