#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "speech/speech_engine.h"
#include "speech/speech_session.h"

namespace tml::speech {

// A small event loop for running a speech session without a window (the
// command line, tests): tasks posted from any thread and timers run, in
// order, on the thread that calls run().
class EventLoop : public SpeechTimer {
 public:
  using Clock = std::chrono::steady_clock;

  void post(std::function<void()> task);
  void singleShot(std::chrono::milliseconds delay, std::function<void()> task) override;

  // Runs tasks until quit() or until done() holds after a task (checked
  // first too), or the deadline passes. Returns whether it ended by quit or
  // done rather than by the deadline.
  bool run(std::function<bool()> done = {}, Clock::duration timeout = std::chrono::hours(24 * 365));
  void quit();

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_tasks;
  std::multimap<Clock::time_point, std::function<void()>> m_timers;
  bool m_quit = false;
};

// Hands the engine's events over to the loop's thread and on to the session
// (and to an optional observer first, which the command line and tests use).
class LoopEngineEvents : public SpeechEngineEvents {
 public:
  LoopEngineEvents(EventLoop& loop, SpeechSession* session, SpeechEngineEvents* observer = nullptr)
      : m_loop(loop), m_session(session), m_observer(observer) {}
  void onWord(const SpokenWord& word) override;
  void onEndStream(int stream) override;

 private:
  EventLoop& m_loop;
  SpeechSession* m_session;
  SpeechEngineEvents* m_observer;
};

}  // namespace tml::speech
