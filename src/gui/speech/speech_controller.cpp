#include "speech/speech_controller.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "app/feature_shell.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "settings/settings_table.h"
#include "speech/caption_window.h"
#include "speech/espeak_engine.h"
#include "speech/qt_audio_sink.h"
#include "speech/speech_icons.h"

namespace tml::gui::speech {

using tml::speech::Neighbour;
using tml::speech::SpeechState;
using tml::speech::StartChapter;

SpeechController::SpeechController(FeatureShell& shell, BookshelfController* shelf,
                                   ChapterListController* chapters, SpeechSetup setup)
    : QObject(shell.window()),
      m_shell(shell),
      m_shelf(shelf),
      m_chapters(chapters),
      m_setup(std::move(setup)),
      m_caption(new CaptionWindow(shell)) {
  wireCommands();
  wireCaption();
  shell.setCaptionWindow(m_caption);
  m_caption->setcaption();
}

SpeechController::~SpeechController() {
  // The engine's threads end first; events they still post are dropped with
  // this object.
  m_engine.reset();
  m_session.reset();
  m_sink.reset();
  delete m_caption;
}

SpeechState SpeechController::state() const { return m_session ? m_session->state() : SpeechState::Stop; }

std::vector<tml::speech::Voice> SpeechController::installedVoices() const {
  return m_engine ? m_engine->voices() : tml::speech::EspeakEngine::installedVoices();
}

bool SpeechController::ensureSession() {
  if (m_session) return true;
  library::LibraryDb* db = m_shell.db();
  if (!db) return false;
  m_sink = m_setup.makeSink ? m_setup.makeSink() : makeAudioSink(m_clock);
  std::string error;
  m_engine = tml::speech::EspeakEngine::create(*m_sink, &error);
  if (!m_engine) {
    m_sink.reset();
    m_shell.tsxx(QStringLiteral("无法启动语音引擎: ") + QString::fromStdString(error));
    return false;
  }
  m_engine->setEvents(this);
  tml::speech::SpeechTimer& timer = *this;
  tml::speech::SpeechView& view = *this;
  m_session = std::make_unique<tml::speech::SpeechSession>(*m_engine, timer, view, *db, m_shell.paths(),
                                                           m_shell.settings());
  return true;
}

void SpeechController::wireCommands() {
  FeatureShell& s = m_shell;
  s.provide(Command::speechPlayPause, this, [this] {
    if (ensureSession()) m_session->startPause();
  });
  s.provide(Command::speechStop, this, [this] {
    if (m_session) m_session->stop();
  });
  s.provide(Command::speechPrev, this, [this] { readNeighbour(Neighbour::Previous); });
  s.provide(Command::speechNext, this, [this] { readNeighbour(Neighbour::Next); });
  // Until something is read, only the buttons that start reading work.
  for (Command c : {Command::speechPlayPause, Command::speechStop, Command::speechPrev, Command::speechNext})
    s.command(c)->setEnabled(false);
  s.command(Command::speechPlayPause)->setIcon(playPauseIcon(SpeechState::Stop));
  s.provide(Command::speechLocalFile, this, [this] { readLocalFile(); });
  s.provide(Command::captionToggle, this, [this] { toggleCaption(); });
  s.provide(Command::captionLock, this, [this] { toggleLock(); });
  s.provide(Command::speakChapter, this, [this] { readSelectedChapter(); });
  s.provide(Command::readAloud, this, [this] { readSelectedChapter(); });
  s.provide(Command::readAloudFirst, this, [this] { readBook(StartChapter::First); });
  s.provide(Command::readAloudUnread, this, [this] { readBook(StartChapter::FirstUnread); });

  // The volume is stored at once; the engine takes it at the next chapter.
  QSlider* volume = s.volumeSlider();
  connect(volume, &QSlider::valueChanged, this, [this](int v) {
    m_shell.settings().set(settings::voicevolume, v);
    m_shell.settings().writesetx(settings::voicevolume);
  });
  s.provide(Command::volumeToggle, this, [volume] { volume->setVisible(volume->isHidden()); });

  connect(&s.events(), &ShellEvents::bossHiding, this, [this] {
    if (m_session) m_session->bossHidden();
  });
}

void SpeechController::wireCaption() {
  // The caption's buttons do what the main bar's buttons do, and are enabled
  // when those are.
  const std::pair<CaptionWindow::Button, Command> forwards[] = {
      {CaptionWindow::PlayPause, Command::speechPlayPause}, {CaptionWindow::Stop, Command::speechStop},
      {CaptionWindow::Prev, Command::speechPrev},           {CaptionWindow::Next, Command::speechNext},
      {CaptionWindow::LocalFile, Command::speechLocalFile}, {CaptionWindow::Close, Command::captionToggle}};
  for (const auto& [button, command] : forwards) {
    QToolButton* b = m_caption->button(button);
    QAction* a = m_shell.command(command);
    b->setEnabled(a->isEnabled());
    connect(a, &QAction::changed, b, [b, a] { b->setEnabled(a->isEnabled()); });
    connect(b, &QToolButton::clicked, a, [a] {
      if (a->isEnabled()) a->trigger();
    });
  }
  // The caption's settings button opens its page of the options dialog,
  // enabled where that dialog is installed.
  m_caption->button(CaptionWindow::Settings)->setEnabled(false);
  connect(m_caption, &CaptionWindow::lockRequested, this, &SpeechController::lockFromCaption);
}

void SpeechController::readSelectedChapter() {
  const CurrentBook& book = m_shell.currentBook();
  const int row = m_chapters->mululv()->selectedRow();
  if (!book.isOpen() || row < 0) {
    m_shell.tsxx(QStringLiteral("当前没有选中任何章节!"));
    return;
  }
  const library::Chapter& c = m_chapters->muluModel()->row(row).chapter;
  if (ensureSession()) m_session->voicebook(book.id, c.zhangjieId, book.name.toStdString(), c.zhangjieName);
}

void SpeechController::readBook(StartChapter which) {
  ShelfNode* node = m_shelf->selectedNode();
  if (!node || !node->isBook() || !ensureSession()) return;
  m_session->voicebookx(node->item.id, node->item.name.toStdString(), which);
}

void SpeechController::readNeighbour(Neighbour which) {
  if (!m_session) return;
  QAction* a = m_shell.command(which == Neighbour::Next ? Command::speechNext : Command::speechPrev);
  a->setEnabled(false);
  m_session->voicebooky(which);
  a->setEnabled(m_session->chapterButtonsEnabled());
}

void SpeechController::readLocalFile() {
  const QString file = QFileDialog::getOpenFileName(m_shell.window(), QStringLiteral("朗读本地文件"),
                                                    QString(), QStringLiteral("TXT文件(*.txt)"), nullptr,
                                                    QFileDialog::DontUseNativeDialog);
  if (file.isEmpty() || !ensureSession()) return;
  m_session->voiceloc(std::filesystem::path(file.toStdString()));
}

void SpeechController::toggleCaption() {
  const bool show = !m_caption->isVisible();
  m_caption->setVisible(show);
  m_shell.settings().set(settings::showcaption, show);
  m_shell.settings().writesetx(settings::showcaption);
}

void SpeechController::toggleLock() {
  settings::SettingsTable& s = m_shell.settings();
  const bool locked = s.choice(settings::lockcap).value_or(true);
  s.set(settings::lockcap, !locked);
  m_shell.command(Command::captionLock)->setChecked(!locked);
  s.writesetx(settings::lockcap);
}

void SpeechController::lockFromCaption() {
  settings::SettingsTable& s = m_shell.settings();
  s.set(settings::lockcap, true);
  s.writesetx(settings::lockcap);
  m_shell.command(Command::captionLock)->setChecked(true);
}

void SpeechController::stateChanged(SpeechState state, bool chapterButtons) {
  QAction* playPause = m_shell.command(Command::speechPlayPause);
  playPause->setEnabled(true);
  playPause->setIcon(playPauseIcon(state));
  m_shell.command(Command::speechStop)->setEnabled(state != SpeechState::Stop);
  m_shell.command(Command::speechPrev)->setEnabled(chapterButtons);
  m_shell.command(Command::speechNext)->setEnabled(chapterButtons);
  m_caption->setSpeechState(state);
  if (state == SpeechState::Stop) m_caption->clearLine();
}

void SpeechController::statusChanged(const std::string& label) {
  m_shell.speechStatusLabel()->setText(QString::fromStdString(label));
}

void SpeechController::captionTextChanged(const std::string& text) { m_caption->setText(text); }

void SpeechController::wordSpoken(const tml::speech::SpokenWord& word) {
  if (m_caption->isVisible()) m_caption->showWordAt(word.charPos);
}

void SpeechController::chapterMarkedRead(library::Id bookId, library::Id zhangjieId) {
  m_chapters->zjrschangeshow(bookId, zhangjieId, 1);
  Q_EMIT m_shell.events().chaptersChanged(bookId);
}

void SpeechController::singleShot(std::chrono::milliseconds delay, std::function<void()> task) {
  QTimer::singleShot(delay, this, std::move(task));
}

void SpeechController::onWord(const tml::speech::SpokenWord& word) {
  QMetaObject::invokeMethod(
      this,
      [this, word] {
        if (m_session) m_session->readvoiceWord(word);
      },
      Qt::QueuedConnection);
}

void SpeechController::onEndStream(int stream) {
  QMetaObject::invokeMethod(
      this,
      [this, stream] {
        if (m_session) m_session->readvoiceEndStream(stream);
      },
      Qt::QueuedConnection);
}

}  // namespace tml::gui::speech
