#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "speech/audio_sink.h"
#include "speech/speech_engine.h"
#include "speech/speech_session.h"

namespace tml::gui {
class BookshelfController;
class ChapterListController;
class FeatureShell;
}  // namespace tml::gui

namespace tml::gui::speech {

class CaptionWindow;

struct SpeechSetup {
  // Where the engine's audio goes; by default the audio device, or a sink
  // paced by the clock when there is none.
  std::function<std::unique_ptr<tml::speech::AudioSink>()> makeSink;
};

// Reading aloud in the main window: the bottom bar's speech buttons, the
// volume slider, the status label, the reading commands of the menus and
// toolbar, the boss key's pause and the caption window. The decisions are
// the speech session's; this class hands clicks to it and shows what it
// reports, in both bars at once.
//
// The engine is started on the first reading request, once the library is
// open.
class SpeechController : public QObject,
                         private tml::speech::SpeechView,
                         private tml::speech::SpeechTimer,
                         private tml::speech::SpeechEngineEvents {
  Q_OBJECT
 public:
  SpeechController(FeatureShell& shell, BookshelfController* shelf, ChapterListController* chapters,
                   SpeechSetup setup = {});
  ~SpeechController() override;

  CaptionWindow* caption() const { return m_caption; }
  tml::speech::SpeechState state() const;
  // Null until the first reading request.
  const tml::speech::SpeechSession* session() const { return m_session.get(); }
  // The engine's voices, in the order the voice setting counts them; asked
  // of espeak-ng directly while no engine runs, so listing them does not
  // start one.
  std::vector<tml::speech::Voice> installedVoices() const;

 private:
  bool ensureSession();
  void wireCommands();
  void wireCaption();
  void readSelectedChapter();
  void readBook(tml::speech::StartChapter which);
  void readNeighbour(tml::speech::Neighbour which);
  void readLocalFile();
  void toggleCaption();
  void toggleLock();
  void lockFromCaption();

  // SpeechView
  void stateChanged(tml::speech::SpeechState state, bool chapterButtons) override;
  void statusChanged(const std::string& label) override;
  void captionTextChanged(const std::string& text) override;
  void wordSpoken(const tml::speech::SpokenWord& word) override;
  void chapterMarkedRead(library::Id bookId, library::Id zhangjieId) override;
  // SpeechTimer
  void singleShot(std::chrono::milliseconds delay, std::function<void()> task) override;
  // SpeechEngineEvents, from the engine's threads
  void onWord(const tml::speech::SpokenWord& word) override;
  void onEndStream(int stream) override;

  FeatureShell& m_shell;
  BookshelfController* m_shelf;
  ChapterListController* m_chapters;
  SpeechSetup m_setup;
  CaptionWindow* m_caption = nullptr;

  tml::speech::SteadyPlaybackClock m_clock;
  std::unique_ptr<tml::speech::AudioSink> m_sink;
  std::unique_ptr<tml::speech::SpeechEngine> m_engine;
  std::unique_ptr<tml::speech::SpeechSession> m_session;
};

}  // namespace tml::gui::speech
