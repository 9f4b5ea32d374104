#pragma once

#include <mutex>

#include "speech/audio_sink.h"

namespace tml::speech {

// A sink without a device: the audio is dropped, and "played" advances with
// the clock, as a sound card would play it. A sink that runs dry starts the
// next write from the moment it arrives.
class NullSink : public AudioSink {
 public:
  explicit NullSink(const PlaybackClock& clock) : m_clock(clock) {}

  bool open(const AudioFormat& format) override;
  void write(const std::int16_t* samples, std::size_t count) override;
  std::uint64_t writtenFrames() const override;
  std::uint64_t playedFrames() const override;
  void pause() override;
  void resume() override;
  void stop() override;

 private:
  std::uint64_t playedLocked() const;

  const PlaybackClock& m_clock;
  mutable std::mutex m_mutex;
  int m_rate = 22050;
  std::uint64_t m_written = 0;
  // Playing: m_base frames had been heard at m_since. Paused: m_base is the position.
  std::uint64_t m_base = 0;
  std::chrono::nanoseconds m_since{0};
  bool m_paused = false;
};

}  // namespace tml::speech
