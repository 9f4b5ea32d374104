#include "speech/qt_audio_sink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "speech/null_sink.h"

namespace tml::gui::speech {

namespace {
constexpr int kFeedIntervalMs = 10;
}

QtAudioSink::QtAudioSink(QObject* parent) : QObject(parent) {}

QtAudioSink::~QtAudioSink() {
  if (m_audio) m_audio->stop();
}

bool QtAudioSink::open(const tml::speech::AudioFormat& format) {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return false;
  QAudioFormat f;
  f.setSampleRate(format.sampleRate);
  f.setChannelCount(1);
  f.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(f)) return false;
  m_rate = format.sampleRate;
  m_audio = new QAudioSink(device, f, this);
  m_device = m_audio->start();
  if (!m_device) return false;
  m_timer = new QTimer(this);
  m_timer->setInterval(kFeedIntervalMs);
  connect(m_timer, &QTimer::timeout, this, &QtAudioSink::feed);
  m_timer->start();
  return true;
}

void QtAudioSink::write(const std::int16_t* samples, std::size_t count) {
  std::lock_guard lock(m_mutex);
  m_pending.append(reinterpret_cast<const char*>(samples), count * sizeof(std::int16_t));
  m_written += count;
}

std::uint64_t QtAudioSink::writtenFrames() const {
  std::lock_guard lock(m_mutex);
  return m_written;
}

std::uint64_t QtAudioSink::playedFrames() const { return m_played.load(); }

void QtAudioSink::feed() {
  if (!m_audio || !m_device) return;
  std::lock_guard lock(m_mutex);
  qsizetype room = m_audio->bytesFree() & ~qsizetype(1);
  if (room > 0 && !m_pending.empty()) {
    qint64 n = m_device->write(m_pending.data(), std::min<qsizetype>(room, m_pending.size()) & ~qsizetype(1));
    if (n > 0) {
      m_pending.erase(0, static_cast<std::size_t>(n));
      m_handedOver += static_cast<std::uint64_t>(n) / 2;
    }
  }
  // What the device has processed, never ahead of what it was given.
  auto processed = static_cast<std::uint64_t>(m_audio->processedUSecs()) * m_rate / 1'000'000;
  m_played = std::min(m_base + std::min(processed, m_handedOver), m_written);
}

void QtAudioSink::onThread(void (QtAudioSink::*member)()) {
  if (QThread::currentThread() == thread())
    (this->*member)();
  else
    QMetaObject::invokeMethod(this, member, Qt::QueuedConnection);
}

void QtAudioSink::pause() { onThread(&QtAudioSink::doPause); }
void QtAudioSink::resume() { onThread(&QtAudioSink::doResume); }

void QtAudioSink::doPause() {
  if (m_audio) m_audio->suspend();
}

void QtAudioSink::doResume() {
  if (m_audio && m_audio->state() == QAudio::SuspendedState) m_audio->resume();
}

void QtAudioSink::stop() {
  {
    // The bookkeeping changes at once, so the next write lands after what
    // was heard even before the device has been restarted.
    std::lock_guard lock(m_mutex);
    m_pending.clear();
    m_written = m_played.load();
  }
  onThread(&QtAudioSink::doRestart);
}

void QtAudioSink::doRestart() {
  if (!m_audio) return;
  bool suspended = m_audio->state() == QAudio::SuspendedState;
  {
    std::lock_guard lock(m_mutex);
    m_base = m_played.load();
    m_handedOver = 0;
  }
  m_audio->stop();
  m_device = m_audio->start();
  if (suspended) m_audio->suspend();
}

std::unique_ptr<tml::speech::AudioSink> makeAudioSink(const tml::speech::PlaybackClock& clock) {
  if (!QMediaDevices::defaultAudioOutput().isNull()) return std::make_unique<QtAudioSink>();
  return std::make_unique<tml::speech::NullSink>(clock);
}

}  // namespace tml::gui::speech
