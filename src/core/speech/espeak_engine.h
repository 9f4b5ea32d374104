#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "speech/audio_sink.h"
#include "speech/speech_engine.h"

namespace tml::speech {

// espeak-ng's words a minute for a rate of -10..10: 0 is espeak's normal
// speed, every ten steps three times faster or slower, within what espeak
// accepts.
int espeakWordsPerMinute(int rate);

// The speech engine over espeak-ng.
//
// A synthesis thread renders one queued text after another in espeak's
// synchronous mode, which hands over the audio in short chunks as it goes, so
// the first sound of a long chapter is ready almost at once; it writes the
// chunks to the sink and notes where each word's audio starts. A playback
// thread follows the sink's played position and reports each word when the
// listener reaches it, and the end of a text when its last frame has been
// heard. The synthesis thread stays at most a few seconds ahead of playback.
//
// espeak-ng keeps global state and is not thread-safe: every call into it,
// from any engine, is made under one process-wide lock.
class EspeakEngine : public SpeechEngine {
 public:
  // Null, with the reason in *error, when espeak-ng cannot start (no data
  // files) or the sink refuses the format. The sink must outlive the engine.
  static std::unique_ptr<EspeakEngine> create(AudioSink& sink, std::string* error = nullptr);
  // The voices an engine would offer, in the same order (so a stored list
  // position selects the same voice), without opening audio or starting
  // threads. Empty when espeak-ng cannot start or has no voices, as the
  // options page shows it.
  static std::vector<Voice> installedVoices();
  ~EspeakEngine() override;

  void setEvents(SpeechEngineEvents* events) override;
  std::vector<Voice> voices() const override { return m_voices; }
  bool setVoice(std::size_t index) override;
  void setRate(int rate) override;
  void setVolume(int volume) override;
  int speak(std::string_view text) override;
  void purge() override;
  void pause() override;
  void resume() override;
  int currentStreamNumber() const override { return m_lastStream.load(); }

  int sampleRate() const { return m_format.sampleRate; }

 private:
  struct Mark {
    std::uint64_t frame;
    SpokenWord word;
  };
  // One queued text, from speak() until its end has been reported.
  struct Track {
    int stream = 0;
    bool started = false;
    bool synthDone = false;
    bool discarded = false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::deque<Mark> marks;
  };
  struct Job {
    int stream;
    std::string text;
  };

  EspeakEngine(AudioSink& sink, AudioFormat format, std::vector<Voice> voices);
  friend int espeakSynthCallback(short* wav, int count, void* events);

  void synthLoop();
  void playbackLoop();
  int onSynth(const std::int16_t* wav, int count, const void* events);
  Track* track(int stream);

  AudioSink& m_sink;
  AudioFormat m_format;
  std::vector<Voice> m_voices;

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;  // new job, new audio, purge, quit
  std::condition_variable m_idle;  // the synthesis thread finished a job
  std::deque<Job> m_jobs;
  std::deque<Track> m_tracks;
  SpeechEngineEvents* m_events = nullptr;
  std::size_t m_voice = 0;
  int m_rate = 0;
  int m_volume = 100;
  int m_counter = 0;
  std::atomic<int> m_lastStream{0};
  bool m_synthBusy = false;
  bool m_abort = false;
  bool m_quit = false;
  int m_synthStream = 0;  // the stream being rendered

  std::thread m_synthThread;
  std::thread m_playbackThread;
};

}  // namespace tml::speech
