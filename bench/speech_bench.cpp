// Reading aloud: how long after "朗读" (the text handed to the engine) the
// first audio frame reaches the sink, for a 5,000-character chapter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "speech/espeak_engine.h"
#include "speech/speech_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when the first frame of a text arrives; "plays" everything at once.
class FirstFrameSink : public tml::speech::AudioSink {
 public:
  bool open(const tml::speech::AudioFormat&) override { return true; }
  void write(const std::int16_t*, std::size_t count) override {
    std::lock_guard lock(m_mutex);
    if (!m_first) {
      m_first = Clock::now();
      m_wake.notify_all();
    }
    m_written += count;
  }
  std::uint64_t writtenFrames() const override {
    std::lock_guard lock(m_mutex);
    return m_written;
  }
  std::uint64_t playedFrames() const override { return writtenFrames(); }
  void pause() override {}
  void resume() override {}
  void stop() override {}

  void reset() {
    std::lock_guard lock(m_mutex);
    m_first.reset();
  }
  Clock::time_point waitFirst() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_first.has_value(); });
    return *m_first;
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<Clock::time_point> m_first;
  std::uint64_t m_written = 0;
};

std::string chapterOf(std::size_t characters) {
  const std::string sentences[] = {"他走进了房间，看见桌上放着一封信。", "窗外下着小雨，街上没有什么人。",
                                   "“你终于来了！”老人笑着说道。", "第二天一早，他们便动身上路了。"};
  std::string text;
  std::size_t count = 0;
  for (std::size_t i = 0; count < characters; ++i) {
    const std::string& s = sentences[i % 4];
    text += s;
    count += s.size() / 3;  // all three-byte characters
    if (i % 3 == 2) text += "\r\n";
  }
  return text;
}

void firstAudio(benchmark::State& state, bool prepare) {
  FirstFrameSink sink;
  std::string error;
  auto engine = tml::speech::EspeakEngine::create(sink, &error);
  if (!engine) throw std::runtime_error(error);
  const std::string chapter = chapterOf(5000);
  for (auto _ : state) {
    sink.reset();
    auto start = Clock::now();
    engine->speak(prepare ? tml::speech::speechText(chapter) : chapter);
    auto first = sink.waitFirst();
    state.SetIterationTime(std::chrono::duration<double>(first - start).count());
    engine->purge();
  }
}

// The text as it stands.
void BM_FirstAudioFrame(benchmark::State& state) { firstAudio(state, false); }
// With the speech clean-up of the chapter text first, as reading a chapter does.
void BM_FirstAudioFramePreparedChapter(benchmark::State& state) { firstAudio(state, true); }

BENCHMARK(BM_FirstAudioFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstAudioFramePreparedChapter)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
