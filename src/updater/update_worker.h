#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "update/getuplist.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::updater {

// Runs getuplist on its own thread and hands its events to the window's
// thread with queued calls, in the order sent. File progress arrives far
// more often than a bar can be painted, so only the newest pending value is
// posted. Destroying the worker stops and joins the thread; no event
// arrives after that.
class UpdateWorker : public QObject, private update::UpdateEvents {
  Q_OBJECT

 public:
  struct Sink {
    std::function<void(const QString&)> status;
    std::function<void(int done, int total)> overall;
    std::function<void(int index, const QString& name)> fileStarted;
    std::function<void(std::uint64_t received, std::uint64_t total)> fileProgress;
    std::function<void(const update::GetuplistResult&)> finished;
  };

  UpdateWorker(update::UpdaterSetup setup, settings::SettingsTable& settings, Sink sink,
               QObject* parent = nullptr);
  ~UpdateWorker() override;

  void start();

 private:
  void statusText(const std::string& text) override;
  void overallProgress(int done, int total) override;
  void fileStarted(int index, const std::string& name) override;
  void fileProgress(std::uint64_t received, std::uint64_t total) override;
  void post(std::function<void()> call);

  update::UpdaterSetup m_setup;
  settings::SettingsTable& m_settings;
  Sink m_sink;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::atomic<bool> m_progressPending{false};
  std::atomic<std::uint64_t> m_received{0};
  std::atomic<std::uint64_t> m_total{0};
};

}  // namespace tml::updater
