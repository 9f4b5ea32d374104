#pragma once

#include <QMainWindow>
#include <memory>

#include "update/getuplist.h"

class QLabel;
class QProgressBar;

namespace tml::settings {
class SettingsTable;
}

namespace tml::updater {

class UpdateWorker;

// The updater's one window: a banner that opens the service's site, the
// overall bar (one step per file), the file bar (bytes of the file being
// fetched) and a status bar with one panel. It only shows what the core's
// update reports; when the update has ended it starts the main program
// again and closes the application.
class UpdaterWindow : public QMainWindow {
  Q_OBJECT

 public:
  UpdaterWindow(update::UpdaterSetup setup, settings::SettingsTable& settings, QWidget* parent = nullptr);
  ~UpdaterWindow() override;

  // getuplist on the worker thread; runs once.
  void startUpdate();

  void showStatus(const QString& text);
  void showOverall(int done, int total);
  void showFileStarted(int index, const QString& name);
  void showFileProgress(std::uint64_t received, std::uint64_t total);

 protected:
  // Closing the window stops the update where it is; the main program is
  // still started again, as at every end of the updater.
  void closeEvent(QCloseEvent* event) override;

 private:
  void finish(const update::GetuplistResult& result);
  void restartOnce();

  update::UpdaterSetup m_setup;
  settings::SettingsTable& m_settings;
  QProgressBar* m_overall = nullptr;
  QProgressBar* m_file = nullptr;
  QLabel* m_fileName = nullptr;
  QLabel* m_status = nullptr;
  std::unique_ptr<UpdateWorker> m_worker;
  bool m_restarted = false;
};

}  // namespace tml::updater
