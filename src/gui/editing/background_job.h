#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

class QProgressDialog;
class QWidget;

namespace tml::gui {

// Runs one long editing job (an e-book export, an import, a conversion of
// many chapters) on its own thread while the window stays responsive. The job
// reports progress through the callback it is given; progress and the end are
// delivered on the user-interface thread, in the order sent, to a small
// progress window. One job at a time: start refuses while one runs.
class BackgroundJob : public QObject {
  Q_OBJECT
 public:
  // report(done, total) may be called from the job's thread as often as it
  // likes; stopRequested() turns true when the program is going away.
  struct Context {
    std::function<void(std::size_t done, std::size_t total)> report;
    std::function<bool()> stopRequested;
  };
  using Work = std::function<void(const Context&)>;

  explicit BackgroundJob(QWidget* window);
  ~BackgroundJob() override;

  bool running() const { return m_thread.joinable(); }
  // Starts work on a new thread with the progress window's title; finished
  // runs on the user-interface thread after work returned. False while
  // another job runs.
  bool start(const QString& title, Work work, std::function<void()> finished);
  // Blocks until the running job ended and its end was delivered (tests).
  void waitForEnd();

  QProgressDialog* progressWindow() const { return m_progress; }

 Q_SIGNALS:
  void progressed(qulonglong done, qulonglong total);
  void ended();

 private:
  void end();

  QWidget* m_window;
  QProgressDialog* m_progress = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<std::size_t> m_lastPercent{0};
  std::function<void()> m_finished;
};

}  // namespace tml::gui
