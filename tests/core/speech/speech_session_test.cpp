// The reading-aloud session against a scripted engine: the test delivers the
// engine's events itself, in the order a real engine may deliver them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "speech/speech_session.h"
#include "speech_fixture.h"

namespace tml::speech::test {
namespace {

using namespace std::chrono_literals;

class ScriptedEngine : public SpeechEngine {
 public:
  void setEvents(SpeechEngineEvents*) override {}
  std::vector<Voice> voices() const override { return {{"a", "A"}, {"b", "B"}}; }
  bool setVoice(std::size_t index) override {
    calls.push_back("voice " + std::to_string(index));
    return index < 2;
  }
  void setRate(int rate) override { calls.push_back("rate " + std::to_string(rate)); }
  void setVolume(int volume) override { calls.push_back("volume " + std::to_string(volume)); }
  int speak(std::string_view text) override {
    texts.emplace_back(text);
    calls.push_back("speak " + std::to_string(m_counter + 1));
    return m_last = ++m_counter;
  }
  void purge() override {
    calls.push_back("purge");
    m_last = ++m_counter;
  }
  void pause() override { calls.push_back("pause"); }
  void resume() override { calls.push_back("resume"); }
  int currentStreamNumber() const override { return m_last; }

  // Calls other than voice, rate and volume.
  std::vector<std::string> flow() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.rfind("speak", 0) == 0 || c == "purge" || c == "pause" || c == "resume") out.push_back(c);
    return out;
  }

  std::vector<std::string> calls;
  std::vector<std::string> texts;

 private:
  int m_counter = 0;
  int m_last = 0;
};

class SpeechSessionTest : public SpeechLibraryTest {
 protected:
  void SetUp() override {
    SpeechLibraryTest::SetUp();
    settings.setText(settings::autonext, "1");
    settings.setText(settings::voiceread, "1");
    session = std::make_unique<SpeechSession>(engine, timer, view, *db, paths, settings);
  }

  // Reads a chapter and lets the start window pass.
  void read(library::Id zhangjieId) {
    session->voicebook(bookId, zhangjieId, "书名", name(zhangjieId));
    timer.advance(SpeechSession::kStartWindow);
  }
  int lastStream() const {
    return static_cast<int>(engine.texts.size()) == 0 ? 0 : engine.currentStreamNumber();
  }
  library::Id spoken() const { return session->spokenChapter().chapterId.value_or(0); }

  ScriptedEngine engine;
  ManualTimer timer;
  RecordingView view;
  std::unique_ptr<SpeechSession> session;
};

TEST_F(SpeechSessionTest, AutonextFollowsVisibleChaptersByPaixAndStopsAfterTheLast) {
  library::Id c1 = addChapter(1, "第一章正文");
  library::Id c2 = addChapter(2, "第二章正文");
  library::Id c2b = addChapter(2, "同序号的章节");
  addChapter(3, "隐藏的章节", false);
  library::Id c4 = addChapter(4, "第四章正文");

  read(c1);
  EXPECT_EQ(view.status, "《书名》第1章");
  session->readvoiceEndStream(1);
  EXPECT_EQ(spoken(), c2);
  timer.advance(500ms);
  // Several chapters share the second chapter's paix: all of them are passed over.
  session->readvoiceEndStream(engine.currentStreamNumber());
  EXPECT_EQ(spoken(), c4) << "after chapter " << c2 << " came " << spoken() << ", not " << c2b;
  EXPECT_EQ(view.caption, "第四章正文\r\n");
  timer.advance(500ms);
  session->readvoiceEndStream(engine.currentStreamNumber());

  EXPECT_EQ(session->state(), SpeechState::Stop);
  EXPECT_EQ(engine.texts, (std::vector<std::string>{"第一章正文\r\n", "第二章正文\r\n", "第四章正文\r\n"}));
  EXPECT_EQ(view.markedRead, (std::vector<library::Id>{c1, c2, c4}));
  EXPECT_EQ(db->readState(bookId, c2b).value(), 0);
}

TEST_F(SpeechSessionTest, StoppingMidChapterNeverStartsTheNext) {
  library::Id c1 = addChapter(1, "一");
  addChapter(2, "二");
  for (SpeechState before : {SpeechState::Speak, SpeechState::Pause}) {
    engine.calls.clear();
    read(c1);
    if (before == SpeechState::Pause) session->startPause();
    int stream = engine.currentStreamNumber();
    session->stop();
    // A paused engine runs again so that it can finish the purge.
    std::vector<std::string> expected = {"speak " + std::to_string(stream), "purge"};
    if (before == SpeechState::Pause)
      expected = {"speak " + std::to_string(stream), "pause", "resume", "purge"};
    EXPECT_EQ(engine.flow(), expected);
    session->readvoiceEndStream(stream);  // the purged chapter's end arrives afterwards
    EXPECT_EQ(session->state(), SpeechState::Stop);
    EXPECT_EQ(spoken(), c1);
    EXPECT_EQ(engine.texts.back(), "一\r\n");
  }
}

TEST_F(SpeechSessionTest, EndsOfAStoppedTextNeverEndTheNewOne) {
  library::Id c1 = addChapter(1, "一");
  library::Id c3 = addChapter(3, "三");
  library::Id c4 = addChapter(4, "四");
  read(c1);
  int first = engine.currentStreamNumber();

  // A new request while speaking: the old text is purged before the new one
  // is queued, and its end arrives after that.
  session->voicebook(bookId, c3, "书名", name(c3));
  int third = engine.currentStreamNumber();
  EXPECT_EQ(engine.flow().back(), "speak " + std::to_string(third));
  EXPECT_EQ(engine.flow()[engine.flow().size() - 2], "purge");
  session->readvoiceEndStream(first);
  EXPECT_EQ(session->state(), SpeechState::Speak);
  timer.advance(300ms);
  session->readvoiceWord({first, 0, 1, {}});
  session->readvoiceWord({third, 0, 1, {}});
  timer.advance(200ms);
  // Even a late end of the stopped text leaves the new one speaking.
  session->readvoiceEndStream(first);
  EXPECT_EQ(session->state(), SpeechState::Speak);
  EXPECT_EQ(spoken(), c3);
  ASSERT_EQ(view.words.size(), 1u);
  EXPECT_EQ(view.words[0].stream, third);

  session->readvoiceEndStream(third);
  EXPECT_EQ(spoken(), c4);
}

TEST_F(SpeechSessionTest, AChapterThatEndsInsideTheStartWindowStillGoesOn) {
  // A chapter without a file reads as empty text and ends at once.
  library::Id c1 = addChapter(1, "");
  library::Id c2 = addChapter(2, "二");
  session->voicebook(bookId, c1, "书名", name(c1));
  session->readvoiceEndStream(engine.currentStreamNumber());
  EXPECT_EQ(session->state(), SpeechState::Speak);
  EXPECT_EQ(db->readState(bookId, c1).value(), 0);
  timer.advance(500ms);
  EXPECT_EQ(db->readState(bookId, c1).value(), 1);
  EXPECT_EQ(spoken(), c2);
  EXPECT_EQ(engine.texts, (std::vector<std::string>{"", "二\r\n"}));
}

TEST_F(SpeechSessionTest, StartWindowRefusesASecondRequestAndMarksReadAtItsEnd) {
  library::Id c1 = addChapter(1, "一");
  library::Id c2 = addChapter(2, "二");
  session->voicebook(bookId, c1, "书名", name(c1));
  session->voicebook(bookId, c2, "书名", name(c2));
  session->voicebooky(Neighbour::Next);
  EXPECT_EQ(engine.texts.size(), 1u);
  EXPECT_TRUE(view.markedRead.empty());
  timer.advance(499ms);
  EXPECT_TRUE(session->starting());
  timer.advance(1ms);
  EXPECT_FALSE(session->starting());
  EXPECT_EQ(view.markedRead, std::vector<library::Id>{c1});

  settings.setText(settings::voiceread, "0");
  read(c2);
  EXPECT_EQ(db->readState(bookId, c2).value(), 0);
  // An empty chapter name reads nothing.
  session->voicebook(bookId, c1, "书名", "");
  EXPECT_EQ(spoken(), c2);
}

TEST_F(SpeechSessionTest, StartPauseCyclesAndReadsTheChapterAgainFromStop) {
  library::Id c1 = addChapter(1, "一");
  read(c1);
  session->startPause();
  EXPECT_EQ(session->state(), SpeechState::Pause);
  session->startPause();
  EXPECT_EQ(session->state(), SpeechState::Speak);
  session->stop();
  session->startPause();
  timer.advance(500ms);
  EXPECT_EQ(session->state(), SpeechState::Speak);
  EXPECT_EQ(engine.flow(), (std::vector<std::string>{"speak 1", "pause", "resume", "purge", "speak 3"}));
  EXPECT_EQ(view.states, (std::vector<SpeechState>{SpeechState::Speak, SpeechState::Pause, SpeechState::Speak,
                                                   SpeechState::Stop, SpeechState::Speak}));
}

TEST_F(SpeechSessionTest, BossKeyPausesOnlyWhenAskedTo) {
  library::Id c1 = addChapter(1, "一");
  read(c1);
  settings.setText(settings::bossstop, "0");
  session->bossHidden();
  EXPECT_EQ(session->state(), SpeechState::Speak);
  settings.setText(settings::bossstop, "1");
  session->bossHidden();
  EXPECT_EQ(session->state(), SpeechState::Pause);
  session->bossHidden();  // already paused: stays paused
  EXPECT_EQ(session->state(), SpeechState::Pause);
}

TEST_F(SpeechSessionTest, LocalFileHasNoChapterButtonsAndIsNotReadAgain) {
  library::Id c1 = addChapter(1, "一");
  read(c1);
  EXPECT_TRUE(view.buttons);
  folder.write("本地.txt",
               "\xB1\xBE\xB5\xD8\t\xA1\xA1\xCE\xC4\xB1\xBE\r\n\r\n\r\nend");  // 本地\t　文本 in GBK
  session->voiceloc(folder / "本地.txt");
  EXPECT_EQ(view.status, "本地.txt");
  EXPECT_FALSE(view.buttons);
  EXPECT_EQ(engine.texts.back(), "本地文本\r\nend\r\n");
  session->readvoiceEndStream(engine.currentStreamNumber());
  EXPECT_EQ(session->state(), SpeechState::Stop);
  std::size_t spokenTexts = engine.texts.size();
  session->startPause();
  session->voicebooky(Neighbour::Next);
  EXPECT_EQ(engine.texts.size(), spokenTexts);
  EXPECT_EQ(session->state(), SpeechState::Stop);
}

TEST_F(SpeechSessionTest, NewvoiceTakesTheSettingsAndIgnoresWhatIsNotANumber) {
  struct Case {
    const char* voice;
    const char* rate;
    const char* volume;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"1", "-3", "40", {"voice 1", "rate -3", "volume 40"}},
      {"7", "20", "150", {"voice 7", "rate 10", "volume 100"}},
      {"x", "", "1.5", {}},
      {"-1", "-11", "-5", {"rate -10", "volume 0"}},
  };
  for (const Case& c : cases) {
    settings.setText(settings::voicechoise, c.voice);
    settings.setText(settings::voicerate, c.rate);
    settings.setText(settings::voicevolume, c.volume);
    engine.calls.clear();
    session->newvoice();
    EXPECT_EQ(engine.calls, c.calls) << c.voice << " " << c.rate << " " << c.volume;
  }
}

TEST_F(SpeechSessionTest, VoicebookxAndVoicebookyFindTheirChapters) {
  library::Id c1 = addChapter(1, "一");
  library::Id c2 = addChapter(2, "二");
  library::Id c3 = addChapter(3, "三");
  ASSERT_TRUE(db->setReadState(bookId, c1, 1));
  session->voicebookx(bookId, "书名", StartChapter::FirstUnread);
  timer.advance(500ms);
  EXPECT_EQ(spoken(), c2);
  session->voicebookx(bookId, "书名", StartChapter::First);
  timer.advance(500ms);
  EXPECT_EQ(spoken(), c1);
  session->voicebooky(Neighbour::Previous);  // none before the first: nothing happens
  EXPECT_EQ(spoken(), c1);
  session->voicebooky(Neighbour::Next);
  timer.advance(500ms);
  session->voicebooky(Neighbour::Next);
  timer.advance(500ms);
  EXPECT_EQ(spoken(), c3);
  session->voicebooky(Neighbour::Previous);
  EXPECT_EQ(spoken(), c2);
}

}  // namespace
}  // namespace tml::speech::test
