// update: downloads and installs the newest program files, then starts the
// main program again.
#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <cstdio>

#include "fs/app_paths.h"
#include "settings/settings_table.h"
#include "updater_window.h"

int main(int argc, char* argv[]) {
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("update"));
  QApplication::setApplicationDisplayName(QStringLiteral("墨舟阁检测更新"));

  // Both programs live in one folder and find it the same way.
  const std::filesystem::path exeDir = QApplication::applicationDirPath().toStdString();
  auto paths = tml::fs::AppPaths::locate(exeDir, exeDir / ".." / "share" / "tomeloft" / "skeleton");
  if (!paths) {
    std::fprintf(stderr, "update: no program folder: neither %s/config nor the data folder can be used\n",
                 exeDir.string().c_str());
    return 1;
  }

  tml::settings::SettingsTable settings(tml::settings::updaterSettingDefs(), paths->settingsFile(),
                                        tml::settings::SettingsTable::defaultKeyFile());
  settings.getset();
  settings.setwritable(true);

  tml::updater::UpdaterWindow window(tml::update::loadUpdaterSetup(*paths), settings);
  window.show();
  QTimer::singleShot(100, &window, &tml::updater::UpdaterWindow::startUpdate);
  return app.exec();
}
