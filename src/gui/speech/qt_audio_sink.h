#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "speech/audio_sink.h"

class QAudioSink;
class QIODevice;
class QTimer;

namespace tml::gui::speech {

// Plays the engine's audio on the default output device through QAudioSink
// in push mode. The engine writes from its own thread into a buffer; a timer
// on this object's thread feeds the device from it and samples the played
// position, so the device is only ever touched on that thread.
class QtAudioSink : public QObject, public tml::speech::AudioSink {
  Q_OBJECT
 public:
  explicit QtAudioSink(QObject* parent = nullptr);
  ~QtAudioSink() override;

  // Call on this object's thread.
  bool open(const tml::speech::AudioFormat& format) override;
  void write(const std::int16_t* samples, std::size_t count) override;
  std::uint64_t writtenFrames() const override;
  std::uint64_t playedFrames() const override;
  void pause() override;
  void resume() override;
  void stop() override;

 private:
  void feed();
  void onThread(void (QtAudioSink::*member)());
  void doPause();
  void doResume();
  void doRestart();

  QAudioSink* m_audio = nullptr;
  QPointer<QIODevice> m_device;
  QTimer* m_timer = nullptr;
  int m_rate = 22050;

  mutable std::mutex m_mutex;
  std::string m_pending;           // bytes written and not yet handed to the device
  std::uint64_t m_written = 0;     // frames
  std::uint64_t m_handedOver = 0;  // frames given to the device since the last restart
  std::uint64_t m_base = 0;        // played frames before the last restart
  std::atomic<std::uint64_t> m_played{0};
};

// The sink for reading aloud: the default audio device, or, when there is
// none, a sink that drops the audio at the pace of the clock.
std::unique_ptr<tml::speech::AudioSink> makeAudioSink(const tml::speech::PlaybackClock& clock);

}  // namespace tml::gui::speech
