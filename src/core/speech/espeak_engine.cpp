#include "speech/espeak_engine.h"

#include <dlfcn.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <type_traits>

namespace tml::speech {

namespace {

// Audio each synthesis callback carries, and how far synthesis may run ahead
// of what has been heard.
constexpr int kChunkMs = 100;
constexpr int kAheadSeconds = 8;

std::mutex& espeakLock() {
  static std::mutex m;
  return m;
}

// What espeak was last told, under espeakLock, so an engine re-applies its
// voice only when someone else changed it.
struct Applied {
  std::string voice;
  int rate = -1;
  int volume = -1;
};
Applied& applied() {
  static Applied a;
  return a;
}

thread_local EspeakEngine* t_synthesising = nullptr;

// espeak-ng's entry points, looked up when speech is first wanted. Linked
// in, the library and the sound and codec libraries it brings (some forty)
// were loaded at every start of the program and of each command, reading
// aloud or not, which cost a download command as much time as its first
// few chapters. Only the headers are used at build time.
struct EspeakLibrary {
  decltype(&espeak_Initialize) initialize = nullptr;
  decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
  decltype(&espeak_ListVoices) listVoices = nullptr;
  decltype(&espeak_SetVoiceByName) setVoiceByName = nullptr;
  decltype(&espeak_SetParameter) setParameter = nullptr;
  decltype(&espeak_Synth) synth = nullptr;
};

// Null when the library is not installed or lacks an entry point. Loaded
// once and kept for the life of the process, as espeak's own state is.
const EspeakLibrary* espeakLibrary() {
  static const std::optional<EspeakLibrary> library = []() -> std::optional<EspeakLibrary> {
    void* handle = ::dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    EspeakLibrary l;
    bool complete = true;
    auto find = [&](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(::dlsym(handle, name));
      complete = complete && entry;
    };
    find(l.initialize, "espeak_Initialize");
    find(l.setSynthCallback, "espeak_SetSynthCallback");
    find(l.listVoices, "espeak_ListVoices");
    find(l.setVoiceByName, "espeak_SetVoiceByName");
    find(l.setParameter, "espeak_SetParameter");
    find(l.synth, "espeak_Synth");
    if (!complete) return std::nullopt;
    return l;
  }();
  return library ? &*library : nullptr;
}

// The sample rate, or nothing when espeak-ng cannot start. Initialised once
// for the process; espeak stays up until the process ends.
std::optional<int> initialiseEspeak();

}  // namespace

int espeakSynthCallback(short* wav, int count, void* events) {
  if (!t_synthesising) return 1;
  return t_synthesising->onSynth(reinterpret_cast<const std::int16_t*>(wav), count, events);
}

namespace {

int callbackTrampoline(short* wav, int count, espeak_EVENT* events) {
  return espeakSynthCallback(wav, count, events);
}

std::optional<int> initialiseEspeak() {
  static const int rate = [] {
    const EspeakLibrary* espeak = espeakLibrary();
    if (!espeak) return 0;
    int r = espeak->initialize(AUDIO_OUTPUT_SYNCHRONOUS, kChunkMs, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (r > 0) espeak->setSynthCallback(callbackTrampoline);
    return r;
  }();
  if (rate <= 0) return std::nullopt;
  return rate;
}

// Mandarin first, so the first voice of the list speaks Chinese when espeak
// has it.
std::vector<Voice> listVoices() {
  std::vector<Voice> chinese, others;
  const espeak_VOICE** list = espeakLibrary()->listVoices(nullptr);
  for (int i = 0; list && list[i]; ++i) {
    const espeak_VOICE* v = list[i];
    if (!v->name) continue;
    std::string language = v->languages && v->languages[0] ? std::string(v->languages + 1) : std::string();
    Voice voice{v->name, language.empty() ? v->name : std::string(v->name) + " (" + language + ")"};
    (language == "cmn" ? chinese : others).push_back(std::move(voice));
  }
  chinese.insert(chinese.end(), others.begin(), others.end());
  return chinese;
}

}  // namespace

int espeakWordsPerMinute(int rate) {
  rate = std::clamp(rate, -10, 10);
  double wpm = espeakRATE_NORMAL * std::pow(3.0, rate / 10.0);
  return std::clamp(static_cast<int>(std::lround(wpm)), espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
}

std::vector<Voice> EspeakEngine::installedVoices() {
  std::lock_guard lock(espeakLock());
  if (!initialiseEspeak()) return {};
  return listVoices();
}

std::unique_ptr<EspeakEngine> EspeakEngine::create(AudioSink& sink, std::string* error) {
  std::vector<Voice> voices;
  AudioFormat format;
  {
    std::lock_guard lock(espeakLock());
    auto rate = initialiseEspeak();
    if (!rate) {
      if (error)
        *error = espeakLibrary() ? "espeak-ng 无法启动（找不到语音数据）" : "espeak-ng 无法启动（找不到 libespeak-ng）";
      return nullptr;
    }
    format.sampleRate = *rate;
    voices = listVoices();
  }
  if (voices.empty()) {
    if (error) *error = "espeak-ng 没有可用的语音";
    return nullptr;
  }
  if (!sink.open(format)) {
    if (error) *error = "无法打开音频输出";
    return nullptr;
  }
  return std::unique_ptr<EspeakEngine>(new EspeakEngine(sink, format, std::move(voices)));
}

EspeakEngine::EspeakEngine(AudioSink& sink, AudioFormat format, std::vector<Voice> voices)
    : m_sink(sink), m_format(format), m_voices(std::move(voices)) {
  m_synthThread = std::thread([this] { synthLoop(); });
  m_playbackThread = std::thread([this] { playbackLoop(); });
}

EspeakEngine::~EspeakEngine() {
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
    m_abort = true;
    m_jobs.clear();
  }
  m_wake.notify_all();
  m_synthThread.join();
  m_playbackThread.join();
}

void EspeakEngine::setEvents(SpeechEngineEvents* events) {
  std::lock_guard lock(m_mutex);
  m_events = events;
}

bool EspeakEngine::setVoice(std::size_t index) {
  if (index >= m_voices.size()) return false;
  std::lock_guard lock(m_mutex);
  m_voice = index;
  return true;
}

void EspeakEngine::setRate(int rate) {
  std::lock_guard lock(m_mutex);
  m_rate = std::clamp(rate, -10, 10);
}

void EspeakEngine::setVolume(int volume) {
  std::lock_guard lock(m_mutex);
  m_volume = std::clamp(volume, 0, 100);
}

int EspeakEngine::speak(std::string_view text) {
  std::lock_guard lock(m_mutex);
  int stream = ++m_counter;
  m_lastStream = stream;
  m_jobs.push_back(Job{stream, std::string(text)});
  Track t;
  t.stream = stream;
  m_tracks.push_back(std::move(t));
  m_wake.notify_all();
  return stream;
}

void EspeakEngine::purge() {
  std::unique_lock lock(m_mutex);
  m_lastStream = ++m_counter;
  m_jobs.clear();
  for (Track& t : m_tracks) {
    t.discarded = true;
    t.marks.clear();
  }
  // Under the lock, so the text being rendered cannot write another chunk
  // after the sink has dropped its audio.
  m_abort = true;
  m_sink.stop();
  m_wake.notify_all();
  m_idle.wait(lock, [this] { return !m_synthBusy; });
  m_abort = m_quit;
}

void EspeakEngine::pause() { m_sink.pause(); }

void EspeakEngine::resume() {
  m_sink.resume();
  m_wake.notify_all();
}

EspeakEngine::Track* EspeakEngine::track(int stream) {
  for (Track& t : m_tracks)
    if (t.stream == stream) return &t;
  return nullptr;
}

void EspeakEngine::synthLoop() {
  std::unique_lock lock(m_mutex);
  while (true) {
    m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
    if (m_quit) break;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_synthBusy = true;
    m_synthStream = job.stream;
    if (Track* t = track(job.stream)) {
      t->started = true;
      t->start = m_sink.writtenFrames();
    }
    std::string voice = m_voices[m_voice].name;
    int wpm = espeakWordsPerMinute(m_rate);
    int volume = m_volume;
    lock.unlock();
    {
      std::lock_guard locked(espeakLock());
      Applied& a = applied();
      // An engine exists only once espeak has started, so the library is there.
      const EspeakLibrary& espeak = *espeakLibrary();
      if (a.voice != voice && espeak.setVoiceByName(voice.c_str()) == EE_OK) a.voice = voice;
      if (a.rate != wpm && espeak.setParameter(espeakRATE, wpm, 0) == EE_OK) a.rate = wpm;
      if (a.volume != volume && espeak.setParameter(espeakVOLUME, volume, 0) == EE_OK) a.volume = volume;
      t_synthesising = this;
      espeak.synth(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                   nullptr);
      t_synthesising = nullptr;
    }
    lock.lock();
    if (Track* t = track(job.stream)) {
      t->synthDone = true;
      t->end = m_sink.writtenFrames();
    }
    m_synthBusy = false;
    m_synthStream = 0;
    m_idle.notify_all();
    m_wake.notify_all();
  }
  m_synthBusy = false;
  m_idle.notify_all();
}

int EspeakEngine::onSynth(const std::int16_t* wav, int count, const void* rawEvents) {
  std::unique_lock lock(m_mutex);
  // The sink's clock does not notify, so waiting for playback to catch up polls.
  const auto ahead = static_cast<std::uint64_t>(m_format.sampleRate) * kAheadSeconds;
  while (!m_abort && m_sink.writtenFrames() - m_sink.playedFrames() >= ahead)
    m_wake.wait_for(lock, std::chrono::milliseconds(20));
  if (m_abort) return 1;
  Track* t = track(m_synthStream);
  if (!t || t->discarded) return 1;
  for (auto* e = static_cast<const espeak_EVENT*>(rawEvents); e && e->type != espeakEVENT_LIST_TERMINATED;
       ++e) {
    if (e->type != espeakEVENT_WORD || e->length <= 0 || e->text_position <= 0) continue;
    Mark m;
    m.frame = t->start + static_cast<std::uint64_t>(e->audio_position) * m_format.sampleRate / 1000;
    m.word.stream = t->stream;
    m.word.charPos = static_cast<std::size_t>(e->text_position - 1);
    m.word.length = static_cast<std::size_t>(e->length);
    m.word.audioPos = std::chrono::milliseconds(e->audio_position);
    t->marks.push_back(m);
  }
  if (wav && count > 0) m_sink.write(wav, static_cast<std::size_t>(count));
  m_wake.notify_all();
  return 0;
}

void EspeakEngine::playbackLoop() {
  std::unique_lock lock(m_mutex);
  while (!m_quit) {
    if (m_tracks.empty())
      m_wake.wait(lock);
    else
      m_wake.wait_for(lock, std::chrono::milliseconds(10));
    if (m_quit) break;
    std::vector<SpokenWord> words;
    std::vector<int> ended;
    std::uint64_t played = m_sink.playedFrames();
    while (!m_tracks.empty()) {
      Track& t = m_tracks.front();
      if (t.discarded && (!t.started || t.synthDone || m_synthStream != t.stream)) {
        ended.push_back(t.stream);
        m_tracks.pop_front();
        continue;
      }
      if (!t.started) break;
      while (!t.marks.empty() && t.marks.front().frame <= played) {
        words.push_back(t.marks.front().word);
        t.marks.pop_front();
      }
      if (!t.synthDone || played < t.end) break;
      // Words placed at the very end of the audio are still reported.
      for (const Mark& m : t.marks) words.push_back(m.word);
      ended.push_back(t.stream);
      m_tracks.pop_front();
    }
    SpeechEngineEvents* events = m_events;
    if (!events || (words.empty() && ended.empty())) continue;
    // Reported without the lock, so a handler may call back into the engine.
    // Only this thread reports, so the order holds.
    lock.unlock();
    std::size_t w = 0;
    for (int stream : ended) {
      while (w < words.size() && words[w].stream == stream) events->onWord(words[w++]);
      events->onEndStream(stream);
    }
    while (w < words.size()) events->onWord(words[w++]);
    lock.lock();
  }
}

}  // namespace tml::speech
