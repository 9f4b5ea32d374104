#include "speech/null_sink.h"

#include <algorithm>

namespace tml::speech {

bool NullSink::open(const AudioFormat& format) {
  std::lock_guard lock(m_mutex);
  m_rate = format.sampleRate;
  m_since = m_clock.now();
  return true;
}

std::uint64_t NullSink::playedLocked() const {
  if (m_paused) return m_base;
  auto elapsed = std::max(std::chrono::nanoseconds{0}, m_clock.now() - m_since);
  // Whole frames heard since m_since, without overflowing for long runs.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  auto rest = elapsed - seconds;
  std::uint64_t frames = static_cast<std::uint64_t>(seconds.count()) * m_rate +
                         static_cast<std::uint64_t>(rest.count()) * m_rate / 1'000'000'000;
  return std::min(m_written, m_base + frames);
}

void NullSink::write(const std::int16_t*, std::size_t count) {
  std::lock_guard lock(m_mutex);
  if (!m_paused && playedLocked() == m_written) {
    m_base = m_written;
    m_since = m_clock.now();
  }
  m_written += count;
}

std::uint64_t NullSink::writtenFrames() const {
  std::lock_guard lock(m_mutex);
  return m_written;
}

std::uint64_t NullSink::playedFrames() const {
  std::lock_guard lock(m_mutex);
  return playedLocked();
}

void NullSink::pause() {
  std::lock_guard lock(m_mutex);
  if (m_paused) return;
  m_base = playedLocked();
  m_paused = true;
}

void NullSink::resume() {
  std::lock_guard lock(m_mutex);
  if (!m_paused) return;
  m_paused = false;
  m_since = m_clock.now();
}

void NullSink::stop() {
  std::lock_guard lock(m_mutex);
  m_base = playedLocked();
  m_written = m_base;
  m_since = m_clock.now();
}

}  // namespace tml::speech
