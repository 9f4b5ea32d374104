#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tml::speech {

// 16-bit signed mono PCM at this many frames a second.
struct AudioFormat {
  int sampleRate = 22050;
};

// Where synthesised audio goes. Positions count frames on the sink's own
// timeline: write() appends at writtenFrames(), playedFrames() is how far the
// listener has heard. Every member may be called from any thread.
class AudioSink {
 public:
  virtual ~AudioSink() = default;

  // Called once before the first write.
  virtual bool open(const AudioFormat& format) = 0;
  // Appends samples without waiting for them to be played.
  virtual void write(const std::int16_t* samples, std::size_t count) = 0;
  virtual std::uint64_t writtenFrames() const = 0;
  virtual std::uint64_t playedFrames() const = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // Drops what was written and not yet played; the next write plays at once.
  virtual void stop() = 0;
};

// A monotonic clock that paces playback without an audio device. Tests run
// it faster than real time.
class PlaybackClock {
 public:
  virtual ~PlaybackClock() = default;
  virtual std::chrono::nanoseconds now() const = 0;
};

// The steady clock, optionally sped up by a whole factor.
class SteadyPlaybackClock : public PlaybackClock {
 public:
  explicit SteadyPlaybackClock(int speedUp = 1) : m_speedUp(speedUp) {}
  std::chrono::nanoseconds now() const override {
    return std::chrono::steady_clock::now().time_since_epoch() * m_speedUp;
  }

 private:
  int m_speedUp;
};

}  // namespace tml::speech
