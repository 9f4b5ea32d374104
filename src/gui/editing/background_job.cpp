#include "editing/background_job.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QWidget>

namespace tml::gui {

BackgroundJob::BackgroundJob(QWidget* window) : QObject(window), m_window(window) {}

BackgroundJob::~BackgroundJob() {
  // The job cannot be cut short half-way through a file, so the program waits
  // for it; the jobs that can stop between chapters do.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

bool BackgroundJob::start(const QString& title, Work work, std::function<void()> finished) {
  if (running()) return false;
  m_stop = false;
  m_lastPercent = 0;
  m_finished = std::move(finished);
  if (!m_progress) {
    m_progress = new QProgressDialog(m_window);
    m_progress->setObjectName(QStringLiteral("editingProgress"));
    m_progress->setCancelButton(nullptr);
    m_progress->setWindowModality(Qt::NonModal);
    m_progress->setMinimumDuration(0);
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progress->setMinimumWidth(320);
    connect(this, &BackgroundJob::progressed, m_progress, [this](qulonglong done, qulonglong total) {
      m_progress->setRange(0, int(total));
      m_progress->setValue(int(done));
      m_progress->setLabelText(
          QStringLiteral("%1：%2/%3 章").arg(m_progress->windowTitle()).arg(done).arg(total));
    });
  }
  m_progress->setWindowTitle(title);
  m_progress->setLabelText(title + QStringLiteral("……"));
  m_progress->setRange(0, 0);
  m_progress->setValue(0);
  m_progress->show();

  Context context;
  // Progress goes out at most once per percent, so a job over thousands of
  // chapters does not flood the event queue.
  context.report = [this](std::size_t done, std::size_t total) {
    const std::size_t percent = total ? done * 100 / total : 100;
    if (done != total && percent == m_lastPercent.exchange(percent)) return;
    QMetaObject::invokeMethod(
        this, [this, done, total] { Q_EMIT progressed(done, total); }, Qt::QueuedConnection);
  };
  context.stopRequested = [this] { return m_stop.load(); };

  m_thread = std::thread([this, work = std::move(work), context] {
    work(context);
    QMetaObject::invokeMethod(this, &BackgroundJob::end, Qt::QueuedConnection);
  });
  return true;
}

void BackgroundJob::end() {
  if (m_thread.joinable()) m_thread.join();
  m_progress->hide();
  auto finished = std::move(m_finished);
  m_finished = nullptr;
  if (finished) finished();
  Q_EMIT ended();
}

void BackgroundJob::waitForEnd() {
  if (!running()) return;
  QEventLoop loop;
  connect(this, &BackgroundJob::ended, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace tml::gui
