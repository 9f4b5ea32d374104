/*
 * Drives reading aloud: each request to read stops what is playing, prepares the new text, gives
 * it to the engine and keeps the engine's stream number, while voicebtcg keeps m_state and the
 * view's bars in step. The engine's events come back through readvoiceWord and readvoiceEndStream,
 * which drop events of any stream but the current one. Starting a chapter opens a window of
 * kStartWindow, closed by a timer task that reaches the session only through a weak pointer to
 * m_self. A stream that ends inside the window is remembered and handled when the window closes.
 */
#include "speech/speech_session.h"

#include <algorithm>
#include <charconv>

#include "library/library_db.h"
#include "library/library_ops.h"
#include "settings/settings_table.h"
#include "speech/speech_text.h"

namespace tml::speech {

namespace {}  // namespace

// Each setting is applied only when it reads as a number; a negative voice index is skipped, and
// setVoice's result is dropped.
void applyVoiceSettings(SpeechEngine& engine, const settings::SettingsTable& table) {
  if (auto index = table.number(settings::voicechoise); index && *index >= 0)
    (void)engine.setVoice(static_cast<std::size_t>(*index));
  if (auto rate = table.number(settings::voicerate)) engine.setRate(*rate);
  if (auto volume = table.number(settings::voicevolume)) engine.setVolume(*volume);
}

SpeechSession::SpeechSession(SpeechEngine& engine, SpeechTimer& timer, SpeechView& view,
                             library::LibraryDb& db, fs::AppPaths paths,
                             const settings::SettingsTable& settings)
    : m_engine(engine),
      m_timer(timer),
      m_view(view),
      m_db(db),
      m_paths(std::move(paths)),
      m_settings(settings),
      m_self(std::make_shared<SpeechSession*>(this)) {}

// A timer task still pending locks m_self and finds nullptr, so it does nothing after the session
// is gone.
SpeechSession::~SpeechSession() { *m_self = nullptr; }

void SpeechSession::voicebook(library::Id bookId, library::Id zhangjieId, std::string bookName,
                              std::string chapterName) {
  // m_starting is cleared only by finishStarting, so every request made during the window is
  // refused, not queued.
  if (chapterName.empty() || m_starting) return;
  m_starting = true;
  m_endedWhileStarting = false;
  m_spoken = SpokenChapter{bookId, zhangjieId, {}, std::move(bookName), std::move(chapterName)};
  // stop() sets m_stream to 0 before speakText stores the new stream, so a late end event of the
  // old text no longer matches.
  newvoice();
  m_view.statusChanged("《" + m_spoken.bookName + "》" + m_spoken.chapterName);
  speakText(chapterSpeechText(m_paths, bookId, zhangjieId));
  voicebtcg(SpeechState::Speak);
  // The task holds a weak copy, so it does not keep the shared pointer alive and sees a destroyed
  // session as expired or null.
  std::weak_ptr<SpeechSession*> self = m_self;
  m_timer.singleShot(kStartWindow, [self] {
    if (auto alive = self.lock(); alive && *alive) (*alive)->finishStarting();
  });
}

void SpeechSession::finishStarting() {
  m_starting = false;
  // With voiceread on, the chapter is marked read once its window has passed; the view hears of it
  // only when zjrschange reports a change.
  if (m_settings.get(settings::voiceread) && m_spoken.chapterId) {
    auto changed = library::zjrschange(m_db, m_spoken.bookId, *m_spoken.chapterId, 1);
    if (changed && *changed) m_view.chapterMarkedRead(m_spoken.bookId, *m_spoken.chapterId);
  }
  // A text short enough to end inside the window ends now, so reading goes on
  // (or the bars show "stop") instead of showing "speak" for nothing.
  if (m_endedWhileStarting) {
    m_endedWhileStarting = false;
    // m_stream still holds the ended stream here, because a stop() in between would have cleared
    // m_endedWhileStarting.
    endOfStream(m_stream);
  }
}

void SpeechSession::voicebookx(library::Id bookId, std::string bookName, StartChapter which) {
  auto found =
      which == StartChapter::First ? m_db.firstShownChapter(bookId) : m_db.firstUnreadShownChapter(bookId);
  // No chapter found, or a failed lookup, leaves the session as it was.
  if (!found || !*found) return;
  const library::Chapter& c = **found;
  voicebook(bookId, c.zhangjieId, std::move(bookName), c.zhangjieName);
}

void SpeechSession::voicebooky(Neighbour which) {
  if (!m_spoken.chapterId || m_movingChapter) return;
  // The flag is held while voicebook runs, so endOfStream cannot start a second move at the same
  // time.
  m_movingChapter = true;
  auto found = which == Neighbour::Next ? m_db.nextShownChapter(m_spoken.bookId, *m_spoken.chapterId)
                                        : m_db.previousShownChapter(m_spoken.bookId, *m_spoken.chapterId);
  if (found && *found) {
    const library::Chapter& c = **found;
    voicebook(m_spoken.bookId, c.zhangjieId, m_spoken.bookName, c.zhangjieName);
  }
  m_movingChapter = false;
}

void SpeechSession::voiceloc(const std::filesystem::path& file) {
  // Clearing the chapter id disables the chapter buttons, keeps autonext from going on, and keeps
  // startPause from reading this file again.
  m_spoken = SpokenChapter{};
  m_spoken.localFile = file;
  newvoice();
  m_view.statusChanged(file.filename().string());
  speakText(localFileSpeechText(file));
  voicebtcg(SpeechState::Speak);
}

void SpeechSession::speakText(const std::string& text) {
  m_view.captionTextChanged(text);
  // The returned stream number is what later events are matched against.
  m_stream = m_engine.speak(text);
}

void SpeechSession::newvoice() {
  if (m_state != SpeechState::Stop) stop();
  applyVoiceSettings(m_engine, m_settings);
}

void SpeechSession::startPause() {
  switch (m_state) {
    case SpeechState::Speak:
      m_engine.pause();
      voicebtcg(SpeechState::Pause);
      break;
    case SpeechState::Pause:
      m_engine.resume();
      voicebtcg(SpeechState::Speak);
      break;
    case SpeechState::Stop:
      // Reads the chapter again from its beginning; a local file is not read again.
      if (m_spoken.chapterId && !m_spoken.chapterName.empty())
        voicebook(m_spoken.bookId, *m_spoken.chapterId, m_spoken.bookName, m_spoken.chapterName);
      break;
  }
}

void SpeechSession::bossHidden() {
  if (m_state == SpeechState::Speak && m_settings.get(settings::bossstop)) startPause();
}

void SpeechSession::stop() {
  // A paused engine must run again to finish the purge.
  if (m_state != SpeechState::Speak) m_engine.resume();
  m_engine.purge();
  m_stream = 0;
  m_endedWhileStarting = false;
  voicebtcg(SpeechState::Stop);
}

void SpeechSession::readvoiceWord(const SpokenWord& word) {
  // Words of a purged or replaced text are dropped, as is anything that comes while nothing is
  // being read.
  if (word.stream != m_stream || m_stream == 0) return;
  m_view.wordSpoken(word);
}

void SpeechSession::readvoiceEndStream(int stream) {
  if (stream != m_stream || m_stream == 0) return;
  // An end inside the start window is deferred rather than dropped.
  if (m_starting) {
    m_endedWhileStarting = true;
    return;
  }
  endOfStream(stream);
}

void SpeechSession::endOfStream(int stream) {
  m_stream = 0;
  voicebtcg(SpeechState::Stop);
  // Only a text that ran to its end, with nothing asked of the engine after
  // it, goes on with the next chapter.
  bool ranToEnd = m_engine.currentStreamNumber() == stream;
  // Going on requires autonext, a library chapter and no move already under way.
  if (ranToEnd && m_settings.get(settings::autonext) && chapterButtonsEnabled() && !m_movingChapter)
    voicebooky(Neighbour::Next);
}

void SpeechSession::voicebtcg(SpeechState state) {
  m_state = state;
  // The view gets the state together with whether a library chapter is loaded.
  m_view.stateChanged(state, chapterButtonsEnabled());
}

}  // namespace tml::speech
