// The espeak-ng engine, for real: chapters read through the session with the
// clock-paced null sink (run faster than real time), and audio written to a
// WAV file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fs/atomic_file.h"
#include "speech/espeak_engine.h"
#include "speech/event_loop.h"
#include "speech/null_sink.h"
#include "speech/speech_session.h"
#include "speech/speech_text.h"
#include "speech/wav_sink.h"
#include "speech_fixture.h"

namespace tml::speech::test {
namespace {

using namespace std::chrono_literals;

struct EngineRecorder : SpeechEngineEvents {
  void onWord(const SpokenWord& word) override { words.push_back(word); }
  void onEndStream(int stream) override { ended.push_back(stream); }
  bool hasEnded(int stream) const { return std::find(ended.begin(), ended.end(), stream) != ended.end(); }
  std::vector<SpokenWord> words;
  std::vector<int> ended;
};

class EspeakSessionTest : public SpeechLibraryTest {
 protected:
  void start(int speedUp) {
    clock = std::make_unique<SteadyPlaybackClock>(speedUp);
    sink = std::make_unique<NullSink>(*clock);
    std::string error;
    engine = EspeakEngine::create(*sink, &error);
    ASSERT_TRUE(engine) << error;
    session = std::make_unique<SpeechSession>(*engine, loop, view, *db, paths, settings);
    events = std::make_unique<LoopEngineEvents>(loop, session.get(), &recorder);
    engine->setEvents(events.get());
  }
  void TearDown() override { engine.reset(); }

  library::Id spoken() const { return session->spokenChapter().chapterId.value_or(0); }

  EventLoop loop;
  RecordingView view;
  EngineRecorder recorder;
  std::unique_ptr<SteadyPlaybackClock> clock;
  std::unique_ptr<NullSink> sink;
  std::unique_ptr<SpeechSession> session;
  std::unique_ptr<LoopEngineEvents> events;
  std::unique_ptr<EspeakEngine> engine;  // last, so it goes first
};

TEST_F(EspeakSessionTest, ReadsABookToItsEndWithWordsInTextOrder) {
  settings.setText(settings::autonext, "1");
  settings.setText(settings::voiceread, "1");
  const std::string text1 = "第一章的开头。\r\n今天天气很好，我们去公园散步。";
  const std::string text2 = "第二章。\r\n晚上下雨了。";
  library::Id c1 = addChapter(1, text1);
  library::Id c2 = addChapter(2, text2);
  start(40);

  session->voicebook(bookId, c1, "书名", name(c1));
  bool finished = loop.run(
      [&] { return session->state() == SpeechState::Stop && !session->starting() && spoken() == c2; }, 60s);
  ASSERT_TRUE(finished);

  EXPECT_EQ(recorder.ended, (std::vector<int>{1, 2}));
  EXPECT_EQ(db->readState(bookId, c1).value(), 1);
  EXPECT_EQ(view.markedRead, (std::vector<library::Id>{c1, c2}));
  const std::string prepared[] = {speechText(text1), speechText(text2)};
  for (int stream : {1, 2}) {
    std::vector<SpokenWord> words;
    for (const SpokenWord& w : view.words)
      if (w.stream == stream) words.push_back(w);
    const std::string& text = prepared[stream - 1];
    ASSERT_GE(words.size(), 5u) << stream;
    EXPECT_EQ(utf8Slice(text, words.front().charPos, words.front().length), "第");
    EXPECT_EQ(utf8Slice(text, words.back().charPos, words.back().length), stream == 1 ? "步" : "了");
    for (std::size_t i = 1; i < words.size(); ++i) {
      EXPECT_GT(words[i].charPos, words[i - 1].charPos) << stream << " word " << i;
      EXPECT_GE(words[i].audioPos, words[i - 1].audioPos) << stream << " word " << i;
    }
  }
  // Words of the first chapter all came before the second chapter began.
  std::size_t firstOfSecond = 0;
  while (firstOfSecond < view.words.size() && view.words[firstOfSecond].stream == 1) ++firstOfSecond;
  for (std::size_t i = firstOfSecond; i < view.words.size(); ++i) EXPECT_EQ(view.words[i].stream, 2);
}

TEST_F(EspeakSessionTest, StoppingMidChapterNeverStartsTheNext) {
  settings.setText(settings::autonext, "1");
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "他走进了房间，看见桌上放着一封信。\r\n";
  library::Id c1 = addChapter(1, longText);
  addChapter(2, "第二章。");
  start(4);

  session->voicebook(bookId, c1, "书名", name(c1));
  ASSERT_TRUE(loop.run([&] { return !session->starting() && !view.words.empty(); }, 60s));
  EXPECT_EQ(session->state(), SpeechState::Speak);
  session->stop();
  ASSERT_TRUE(loop.run([&] { return recorder.hasEnded(1); }, 60s));

  EXPECT_EQ(session->state(), SpeechState::Stop);
  EXPECT_EQ(spoken(), c1);
  EXPECT_EQ(engine->currentStreamNumber(), 2);  // the purge; no text came after it
  EXPECT_LT(recorder.words.size(), 100u);
}

// The options page lists voices without an engine; a stored list position
// must select the same voice in the engine that reads later.
TEST(EspeakEngine, InstalledVoicesAreTheEnginesInTheSameOrder) {
  const std::vector<Voice> listed = EspeakEngine::installedVoices();
  ASSERT_FALSE(listed.empty());
  SteadyPlaybackClock clock;
  NullSink sink(clock);
  std::string error;
  auto engine = EspeakEngine::create(sink, &error);
  ASSERT_TRUE(engine) << error;
  const std::vector<Voice> offered = engine->voices();
  ASSERT_EQ(listed.size(), offered.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].name, offered[i].name) << i;
    EXPECT_EQ(listed[i].description, offered[i].description) << i;
  }
  // Asked again while the engine runs.
  EXPECT_EQ(EspeakEngine::installedVoices().size(), offered.size());
}

TEST(EspeakEngine, WritesTheSpokenTextToAWavFile) {
  tml::test::TempDir dir;
  const auto file = dir / "说话.wav";
  WavFileSink sink(file);
  std::string error;
  auto engine = EspeakEngine::create(sink, &error);
  ASSERT_TRUE(engine) << error;
  EventLoop loop;
  EngineRecorder recorder;
  LoopEngineEvents events(loop, nullptr, &recorder);
  engine->setEvents(&events);
  ASSERT_EQ(engine->voices().front().name.find("Chinese"), 0u) << engine->voices().front().name;

  int stream = engine->speak("你好，世界。");
  ASSERT_TRUE(loop.run([&] { return recorder.hasEnded(stream); }, 60s));
  engine.reset();
  ASSERT_TRUE(sink.finish()) << sink.error();

  std::string bytes;
  ASSERT_TRUE(fs::readFile(file, bytes));
  ASSERT_GT(bytes.size(), 44u + 22050);  // more than half a second of audio
  auto u16 = [&](std::size_t at) {
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
  };
  auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);  // PCM
  EXPECT_EQ(u16(22), 1);  // mono
  EXPECT_EQ(u32(24), 22050u);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(u32(40), bytes.size() - 44);
  std::size_t loud = 0;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) loud += u16(i) != 0;
  EXPECT_GT(loud, (bytes.size() - 44) / 4);

  std::vector<std::size_t> positions;
  for (const SpokenWord& w : recorder.words) positions.push_back(w.charPos);
  EXPECT_EQ(positions, (std::vector<std::size_t>{0, 1, 3, 4}));  // 你 好 世 界
  const auto audioMs = (bytes.size() - 44) / 2 * 1000 / 22050;
  EXPECT_LT(recorder.words.back().audioPos.count(), static_cast<long>(audioMs));
}

TEST(EspeakEngine, RateMapsOntoWordsPerMinute) {
  const std::pair<int, int> cases[] = {{-20, 80}, {-10, 80}, {-5, 101}, {0, 175},
                                       {5, 303},  {10, 450}, {15, 450}};
  for (auto [rate, wpm] : cases) EXPECT_EQ(espeakWordsPerMinute(rate), wpm) << rate;
}

}  // namespace
}  // namespace tml::speech::test
