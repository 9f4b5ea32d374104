#include "download/downloader.h"

namespace tml::download {

Downloader::Downloader(WorkerEnv env, DownloadEvents& events) : m_env(std::move(env)), m_events(events) {
  if (!m_env.writeLock) m_env.writeLock = std::make_shared<LibraryWriteLock>(libraryLockFile(m_env.paths));
}

Downloader::~Downloader() {
  if (m_current) m_current->stop();
  for (auto& w : m_stopped) w->stop();
  m_shutdown.store(true);
  m_current.reset();
  m_stopped.clear();
}

const DownloadJob* Downloader::currentJob() const { return m_current ? &m_current->job() : nullptr; }

bool Downloader::isCurrent(WorkerId id) const { return m_current && m_current->id() == id; }

std::optional<WorkerId> Downloader::start(DownloadJob job) {
  if (m_current) return std::nullopt;
  reap();
  const WorkerId id = m_nextId++;
  m_current = std::make_unique<TThreadDown>(id, std::move(job), m_env, m_events, m_shutdown);
  return id;
}

std::optional<DownloadJob> Downloader::enddown(WorkerId id) {
  if (!isCurrent(id)) return std::nullopt;
  return stopdown();
}

std::optional<DownloadJob> Downloader::stopdown() {
  if (!m_current) return std::nullopt;
  m_current->stop();
  DownloadJob job = m_current->job();
  m_stopped.push_back(std::move(m_current));
  reap();
  return job;
}

void Downloader::reap() {
  m_stopped.remove_if([](const std::unique_ptr<TThreadDown>& w) { return w->done(); });
}

}  // namespace tml::download
