// tomeloft-cli speak: reads a chapter or a text aloud with the speech engine,
// into a WAV file or to no device at the pace of playback, printing each
// word as it is heard.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli_common.h"
#include "commands.h"
#include "library/library_db.h"
#include "settings/settings_table.h"
#include "speech/espeak_engine.h"
#include "speech/event_loop.h"
#include "speech/null_sink.h"
#include "speech/speech_session.h"
#include "speech/speech_text.h"
#include "speech/wav_sink.h"

namespace tml::cli {

namespace {

struct SpeakOptions {
  std::string home;
  std::optional<long long> bookId;
  std::optional<long long> chapterId;
  std::optional<std::string> text;
  std::string wav;
};

// Prints "<milliseconds into the audio><TAB><word>" for each word heard and
// ends the loop when the text has been heard to its end.
class WordPrinter : public speech::SpeechEngineEvents {
 public:
  WordPrinter(speech::EventLoop& loop, const std::string& text) : m_loop(loop), m_text(text) {}
  void setStream(int stream) { m_stream = stream; }
  void onWord(const speech::SpokenWord& word) override {
    std::cout << word.audioPos.count() << "\t" << field(speech::utf8Slice(m_text, word.charPos, word.length))
              << std::endl;
  }
  void onEndStream(int stream) override {
    if (stream == m_stream) m_loop.quit();
  }

 private:
  speech::EventLoop& m_loop;
  const std::string& m_text;
  int m_stream = 0;
};

void speak(const SpeakOptions& o) {
  if (o.text.has_value() == o.bookId.has_value())
    failWith("请给出小说编号和章节编号，或者用 --text 给出文本", 2);
  if (o.bookId && !o.chapterId) failWith("缺少章节编号", 2);

  std::string text;
  std::unique_ptr<settings::SettingsTable> settings;
  if (o.text) {
    text = speech::speechText(*o.text);
  } else {
    fs::AppPaths paths = programFolder(o.home);
    auto db = openLibrary(paths, library::LibraryDb::Access::ReadOnly);
    auto chapter = db->chapter(*o.bookId, *o.chapterId);
    if (!chapter) failReading(*db);
    if (!*chapter)
      failWith("没有这个章节: " + std::to_string(*o.bookId) + " " + std::to_string(*o.chapterId), 2);
    text = speech::chapterSpeechText(paths, *o.bookId, *o.chapterId);
    // The voice options; the proxy password is not needed, so no key file.
    settings = std::make_unique<settings::SettingsTable>(paths.settingsFile(), std::filesystem::path());
    settings->getset();
  }

  speech::SteadyPlaybackClock clock;
  std::unique_ptr<speech::WavFileSink> wavSink;
  std::unique_ptr<speech::NullSink> nullSink;
  speech::AudioSink* sink = nullptr;
  if (!o.wav.empty()) {
    wavSink = std::make_unique<speech::WavFileSink>(o.wav);
    sink = wavSink.get();
  } else {
    nullSink = std::make_unique<speech::NullSink>(clock);
    sink = nullSink.get();
  }

  speech::EventLoop loop;
  WordPrinter printer(loop, text);
  speech::LoopEngineEvents events(loop, nullptr, &printer);
  std::string error;
  auto engine = speech::EspeakEngine::create(*sink, &error);
  if (!engine)
    failWith(wavSink && !wavSink->error().empty() ? "无法写入 " + o.wav + ": " + wavSink->error()
                                                  : "无法启动语音引擎: " + error);
  engine->setEvents(&events);
  if (settings) speech::applyVoiceSettings(*engine, *settings);
  printer.setStream(engine->speak(text));
  loop.run();
  engine.reset();
  if (wavSink && !wavSink->finish()) failWith("无法写入 " + o.wav + ": " + wavSink->error());
}

}  // namespace

void registerSpeakCommands(CLI::App& app, const CommandBase& base) {
  auto o = std::make_shared<SpeakOptions>();
  auto* cmd = app.add_subcommand("speak", "朗读一个章节或一段文本，每个读到的词输出一行：毫秒、词");
  cmd->add_option("ID", o->bookId, "小说编号");
  cmd->add_option("CHAPTERID", o->chapterId, "章节编号");
  cmd->add_option("--text", o->text, "要朗读的文本（代替章节）");
  cmd->add_option("--wav", o->wav, "写入 16 位 PCM WAV 文件（默认：不出声，按播放速度进行）");
  cmd->callback([o, base] {
    o->home = base.home();
    speak(*o);
  });
}

}  // namespace tml::cli
