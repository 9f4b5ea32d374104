#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tml::speech {

struct Voice {
  std::string name;         // what the engine selects the voice by
  std::string description;  // what the options page lists
};

// A word the listener is hearing now: its place in the text given to speak
// (in characters, not bytes) and its place in that text's audio.
struct SpokenWord {
  int stream = 0;
  std::size_t charPos = 0;
  std::size_t length = 0;
  std::chrono::milliseconds audioPos{0};
};

// The engine's events. They come from the engine's own threads; whoever runs
// the speech session hands them over to the session's thread, in order.
class SpeechEngineEvents {
 public:
  virtual ~SpeechEngineEvents() = default;
  virtual void onWord(const SpokenWord& word) = 0;
  // The stream has been heard to its end, or was discarded by a purge.
  virtual void onEndStream(int stream) = 0;
};

// A text-to-speech engine that speaks one queued text after another.
//
// Every speak and every purge takes the next stream number (1, 2, ...), so
// currentStreamNumber() equals the stream of an ending text exactly when
// nothing was queued or purged after it: the text ran to its end and was the
// last one asked for.
class SpeechEngine {
 public:
  virtual ~SpeechEngine() = default;

  virtual void setEvents(SpeechEngineEvents* events) = 0;

  virtual std::vector<Voice> voices() const = 0;
  // False when there is no such voice; the engine keeps its voice.
  virtual bool setVoice(std::size_t index) = 0;
  virtual void setRate(int rate) = 0;      // -10..10, 0 normal
  virtual void setVolume(int volume) = 0;  // 0..100

  // Queues a UTF-8 text and returns at once with the text's stream number.
  virtual int speak(std::string_view text) = 0;
  // Discards everything queued and being spoken; returns when that is done.
  // Each discarded text still gets its end-of-stream event.
  virtual void purge() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual int currentStreamNumber() const = 0;
};

}  // namespace tml::speech
