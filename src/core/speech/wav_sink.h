#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "speech/audio_sink.h"

namespace tml::speech {

// Writes the audio to a 16-bit PCM WAV file. A file "plays" as fast as it is
// written, so every word is heard as soon as it is synthesised. The audio
// goes to a temporary file beside the target, which finish() completes and
// renames over it; a sink destroyed without finish() leaves no file.
class WavFileSink : public AudioSink {
 public:
  explicit WavFileSink(std::filesystem::path file);
  ~WavFileSink() override;

  bool open(const AudioFormat& format) override;
  void write(const std::int16_t* samples, std::size_t count) override;
  std::uint64_t writtenFrames() const override;
  std::uint64_t playedFrames() const override { return writtenFrames(); }
  void pause() override {}
  void resume() override {}
  // A file cannot take back what it holds; a purged text is simply cut short.
  void stop() override {}

  // Completes the header and puts the file in place. False (and no file)
  // when any write failed; error() says why.
  bool finish();
  const std::string& error() const { return m_error; }

 private:
  void fail(const std::string& what);

  std::filesystem::path m_file;
  std::filesystem::path m_temp;
  mutable std::mutex m_mutex;
  std::FILE* m_out = nullptr;
  AudioFormat m_format;
  std::uint64_t m_frames = 0;
  std::string m_error;
};

}  // namespace tml::speech
