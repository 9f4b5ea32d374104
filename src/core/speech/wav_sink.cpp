/*
 * Writes mono 16-bit PCM audio to the target path with ".part" added. open writes a header with a
 * zero data size, write appends samples under the mutex, and finish rewrites the header with the
 * real size, flushes, syncs, closes and renames. The first failure is kept in m_error; after it,
 * writes do nothing, and finish removes the temporary file and returns false. A sink destroyed
 * while its file is open closes it and removes it.
 */
#include "speech/wav_sink.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

namespace tml::speech {

namespace {

// Little-endian: the low byte is written first.
void put16(unsigned char*& p, std::uint32_t v) {
  *p++ = static_cast<unsigned char>(v);
  *p++ = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char*& p, std::uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p, v >> 16);
}

std::array<unsigned char, 44> wavHeader(int sampleRate, std::uint32_t dataBytes) {
  std::array<unsigned char, 44> h{};
  unsigned char* p = h.data();
  std::memcpy(p, "RIFF", 4);
  p += 4;
  // The RIFF size excludes its first 8 bytes: 44 - 8 = 36 plus the data.
  put32(p, 36 + dataBytes);
  std::memcpy(p, "WAVEfmt ", 8);
  p += 8;
  put32(p, 16);  // fmt chunk size
  put16(p, 1);   // PCM
  put16(p, 1);   // mono
  put32(p, static_cast<std::uint32_t>(sampleRate));
  // At 22050 Hz this gives 44100 bytes a second.
  put32(p, static_cast<std::uint32_t>(sampleRate) * 2);  // bytes a second
  put16(p, 2);                                           // bytes a frame
  put16(p, 16);                                          // bits a sample
  std::memcpy(p, "data", 4);
  p += 4;
  put32(p, dataBytes);
  return h;
}

// The largest data chunk a RIFF size field can describe.
constexpr std::uint64_t kMaxFrames = (std::numeric_limits<std::uint32_t>::max() - 36) / 2;

}  // namespace

WavFileSink::WavFileSink(std::filesystem::path file) : m_file(std::move(file)) {
  m_temp = m_file;
  m_temp += ".part";
}

WavFileSink::~WavFileSink() {
  if (m_out) {
    std::fclose(m_out);
    std::error_code ec;
    std::filesystem::remove(m_temp, ec);
  }
}

void WavFileSink::fail(const std::string& what) {
  // Only the first error is kept.
  if (m_error.empty()) m_error = what;
}

bool WavFileSink::open(const AudioFormat& format) {
  std::lock_guard lock(m_mutex);
  m_format = format;
  m_out = std::fopen(m_temp.c_str(), "wb");
  if (!m_out) {
    fail(m_temp.string() + ": " + std::strerror(errno));
    return false;
  }
  auto header = wavHeader(m_format.sampleRate, 0);
  // The size fields are zero until finish rewrites them.
  if (std::fwrite(header.data(), 1, header.size(), m_out) != header.size()) fail("写入失败");
  return m_error.empty();
}

void WavFileSink::write(const std::int16_t* samples, std::size_t count) {
  std::lock_guard lock(m_mutex);
  if (!m_out || !m_error.empty()) return;
  // Checked before writing, so the file never holds more than its header can describe.
  if (m_frames + count > kMaxFrames) {
    fail("音频超过 WAV 文件的大小上限");
    return;
  }
  // WAV samples are little-endian, as this machine's are.
  if (std::fwrite(samples, sizeof(std::int16_t), count, m_out) != count) fail(std::strerror(errno));
  m_frames += count;
}

std::uint64_t WavFileSink::writtenFrames() const {
  std::lock_guard lock(m_mutex);
  return m_frames;
}

bool WavFileSink::finish() {
  std::lock_guard lock(m_mutex);
  if (!m_out) {
    fail("文件未打开");
    return false;
  }
  // Mono 16-bit, so each frame takes 2 bytes.
  auto header = wavHeader(m_format.sampleRate, static_cast<std::uint32_t>(m_frames * 2));
  // The header is rewritten only when nothing failed before, but the file is always closed below.
  if (m_error.empty() && (std::fseek(m_out, 0, SEEK_SET) != 0 ||
                          std::fwrite(header.data(), 1, header.size(), m_out) != header.size() ||
                          std::fflush(m_out) != 0 || ::fsync(fileno(m_out)) != 0))
    fail(std::strerror(errno));
  if (std::fclose(m_out) != 0) fail(std::strerror(errno));
  m_out = nullptr;
  std::error_code ec;
  if (m_error.empty()) {
    std::filesystem::rename(m_temp, m_file, ec);
    if (ec) fail(ec.message());
  }
  // Any error, the rename included, leaves no temporary file behind.
  if (!m_error.empty()) std::filesystem::remove(m_temp, ec);
  return m_error.empty();
}

}  // namespace tml::speech
