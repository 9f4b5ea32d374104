#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fs/app_paths.h"
#include "library/library_types.h"
#include "speech/speech_engine.h"

namespace tml::library {
class LibraryDb;
}
namespace tml::settings {
class SettingsTable;
}

namespace tml::speech {

// What is being read aloud. It keeps its value after reading stops, so the
// start button can read it again.
struct SpokenChapter {
  library::Id bookId = 0;
  std::optional<library::Id> chapterId;  // none for a local file
  std::filesystem::path localFile;       // set for a local file only
  std::string bookName;
  std::string chapterName;

  bool isLocalFile() const { return !localFile.empty(); }
};

enum class SpeechState { Stop, Speak, Pause };

enum class StartChapter { First, FirstUnread };  // voicebookx "first" / "noread"
enum class Neighbour { Previous, Next };         // voicebooky "last" / "next"

// Runs a task later on the session's own thread (the GUI's event loop, or
// EventLoop without a window).
class SpeechTimer {
 public:
  virtual ~SpeechTimer() = default;
  virtual void singleShot(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// What the session shows. Every call comes on the session's thread.
class SpeechView {
 public:
  virtual ~SpeechView() = default;
  // voicebtcg: both bars show the state; the read-previous/next buttons are
  // enabled exactly when chapterButtons is true.
  virtual void stateChanged(SpeechState /*state*/, bool /*chapterButtons*/) {}
  // "《book》chapter" or a local file's name; it is never cleared.
  virtual void statusChanged(const std::string& /*label*/) {}
  // The whole text being read (the caption's text store).
  virtual void captionTextChanged(const std::string& /*text*/) {}
  // A word of the current text is being heard.
  virtual void wordSpoken(const SpokenWord& /*word*/) {}
  // A chapter was marked read by reading it aloud.
  virtual void chapterMarkedRead(library::Id /*bookId*/, library::Id /*zhangjieId*/) {}
};

// Gives the engine the voice (by index into its list), rate and volume of the
// settings. A value that is not a number, or a voice the engine lacks, is
// ignored and the engine keeps what it had; rate and volume are held to
// their ranges.
void applyVoiceSettings(SpeechEngine& engine, const settings::SettingsTable& settings);

// Reading aloud: one chapter (or local file) at a time through the engine,
// going on with the next visible chapter when one ends by itself.
//
// All calls, the engine's events included, come on one thread. A request to
// read first stops what is being spoken; while a chapter is being handed to
// the engine and for kStartWindow after, end-of-stream events of the text
// that was stopped are ignored and a second request is refused.
class SpeechSession {
 public:
  static constexpr std::chrono::milliseconds kStartWindow{500};

  SpeechSession(SpeechEngine& engine, SpeechTimer& timer, SpeechView& view, library::LibraryDb& db,
                fs::AppPaths paths, const settings::SettingsTable& settings);
  ~SpeechSession();
  SpeechSession(const SpeechSession&) = delete;
  SpeechSession& operator=(const SpeechSession&) = delete;

  void voicebook(library::Id bookId, library::Id zhangjieId, std::string bookName, std::string chapterName);
  void voicebookx(library::Id bookId, std::string bookName, StartChapter which);
  void voicebooky(Neighbour which);
  void voiceloc(const std::filesystem::path& file);
  // Stops what is being spoken and gives the engine the voice, rate and
  // volume of the settings.
  void newvoice();
  void startPause();
  void stop();
  // The boss key hid the program: reading pauses when bossstop is "1".
  // Showing the program again does not resume it.
  void bossHidden();

  // The engine's events, handed over to the session's thread.
  void readvoiceWord(const SpokenWord& word);
  void readvoiceEndStream(int stream);

  SpeechState state() const { return m_state; }
  const SpokenChapter& spokenChapter() const { return m_spoken; }
  bool starting() const { return m_starting; }
  bool chapterButtonsEnabled() const { return m_spoken.chapterId.has_value(); }

 private:
  void voicebtcg(SpeechState state);
  void speakText(const std::string& text);
  void finishStarting();
  void endOfStream(int stream);

  SpeechEngine& m_engine;
  SpeechTimer& m_timer;
  SpeechView& m_view;
  library::LibraryDb& m_db;
  fs::AppPaths m_paths;
  const settings::SettingsTable& m_settings;

  SpeechState m_state = SpeechState::Stop;
  SpokenChapter m_spoken;
  bool m_starting = false;  // SpeechStarting
  // The stream of the text being read; 0 when nothing is. Events of any other
  // stream belong to a text that was stopped.
  int m_stream = 0;
  bool m_endedWhileStarting = false;
  // The read-next button is disabled while it is acting.
  bool m_movingChapter = false;
  // Lets a pending timer task see that the session is gone.
  std::shared_ptr<SpeechSession*> m_self;
};

}  // namespace tml::speech
