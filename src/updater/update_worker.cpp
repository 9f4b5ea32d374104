#include "update_worker.h"

#include <QMetaObject>

namespace tml::updater {

UpdateWorker::UpdateWorker(update::UpdaterSetup setup, settings::SettingsTable& settings, Sink sink,
                           QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_settings(settings), m_sink(std::move(sink)) {}

UpdateWorker::~UpdateWorker() {
  m_stop.store(true);
  if (m_thread.joinable()) m_thread.join();
}

void UpdateWorker::start() {
  if (m_thread.joinable()) return;
  m_thread = std::thread([this] {
    update::GetuplistResult result = update::getuplist(m_setup, m_settings, *this, &m_stop);
    post([this, result] {
      if (m_sink.finished) m_sink.finished(result);
    });
  });
}

// Queued calls to this object run on its thread and are dropped with it.
void UpdateWorker::post(std::function<void()> call) {
  if (m_stop.load()) return;
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void UpdateWorker::statusText(const std::string& text) {
  post([this, t = QString::fromStdString(text)] {
    if (m_sink.status) m_sink.status(t);
  });
}

void UpdateWorker::overallProgress(int done, int total) {
  post([this, done, total] {
    if (m_sink.overall) m_sink.overall(done, total);
  });
}

void UpdateWorker::fileStarted(int index, const std::string& name) {
  post([this, index, n = QString::fromStdString(name)] {
    if (m_sink.fileStarted) m_sink.fileStarted(index, n);
  });
}

void UpdateWorker::fileProgress(std::uint64_t received, std::uint64_t total) {
  m_received.store(received);
  m_total.store(total);
  if (m_progressPending.exchange(true)) return;
  post([this] {
    m_progressPending.store(false);
    if (m_sink.fileProgress) m_sink.fileProgress(m_received.load(), m_total.load());
  });
}

}  // namespace tml::updater
