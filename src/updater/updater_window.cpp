#include "updater_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "banner.h"
#include "update_worker.h"

namespace tml::updater {

namespace {

// The file bar counts in KiB so that files beyond 2 GiB still fit an int.
int kib(std::uint64_t bytes) { return static_cast<int>(std::min<std::uint64_t>(bytes / 1024, INT32_MAX)); }

}  // namespace

UpdaterWindow::UpdaterWindow(update::UpdaterSetup setup, settings::SettingsTable& settings, QWidget* parent)
    : QMainWindow(parent), m_setup(std::move(setup)), m_settings(settings) {
  setWindowTitle(QStringLiteral("墨舟阁检测更新"));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(new Banner(QString::fromStdString(m_setup.serviceUrl), central));

  auto* body = new QVBoxLayout;
  body->setContentsMargins(14, 6, 14, 0);
  body->addWidget(new QLabel(QStringLiteral("更新进度："), central));
  m_overall = new QProgressBar(central);
  m_overall->setRange(0, 1);
  m_overall->setValue(0);
  body->addWidget(m_overall);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(QStringLiteral("更新文件："), central));
  m_fileName = new QLabel(central);
  m_fileName->setTextFormat(Qt::PlainText);
  fileRow->addWidget(m_fileName, 1);
  body->addLayout(fileRow);
  m_file = new QProgressBar(central);
  m_file->setRange(0, 1);
  m_file->setValue(0);
  body->addWidget(m_file);
  layout->addLayout(body);
  setCentralWidget(central);

  m_status = new QLabel(this);
  m_status->setTextFormat(Qt::PlainText);
  statusBar()->addWidget(m_status, 1);
  statusBar()->setSizeGripEnabled(false);
  setFixedSize(400, 230);
}

UpdaterWindow::~UpdaterWindow() = default;

void UpdaterWindow::startUpdate() {
  if (m_worker) return;
  UpdateWorker::Sink sink;
  sink.status = [this](const QString& t) { showStatus(t); };
  sink.overall = [this](int done, int total) { showOverall(done, total); };
  sink.fileStarted = [this](int index, const QString& name) { showFileStarted(index, name); };
  sink.fileProgress = [this](std::uint64_t received, std::uint64_t total) {
    showFileProgress(received, total);
  };
  sink.finished = [this](const update::GetuplistResult& r) { finish(r); };
  m_worker = std::make_unique<UpdateWorker>(m_setup, m_settings, std::move(sink));
  m_worker->start();
}

void UpdaterWindow::showStatus(const QString& text) { m_status->setText(text); }

void UpdaterWindow::showOverall(int done, int total) {
  m_overall->setRange(0, std::max(total, 1));
  m_overall->setValue(total == 0 ? 1 : done);
}

void UpdaterWindow::showFileStarted(int, const QString& name) {
  m_fileName->setText(name);
  m_file->setRange(0, 1);
  m_file->setValue(0);
}

void UpdaterWindow::showFileProgress(std::uint64_t received, std::uint64_t total) {
  // Without an announced length the bar shows a busy indicator.
  m_file->setRange(0, total > 0 ? std::max(kib(total), 1) : 0);
  m_file->setValue(total > 0 ? std::min(kib(received), m_file->maximum()) : 0);
}

// Whatever the outcome, the main program comes back; the update has no
// message of its own.
void UpdaterWindow::finish(const update::GetuplistResult&) {
  restartOnce();
  QApplication::quit();
}

void UpdaterWindow::closeEvent(QCloseEvent* event) {
  m_worker.reset();  // stops and joins the update
  restartOnce();
  event->accept();
}

void UpdaterWindow::restartOnce() {
  if (m_restarted) return;
  m_restarted = true;
  update::restartMainProgram(m_setup.paths);
}

}  // namespace tml::updater
