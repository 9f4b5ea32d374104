// update: downloads and installs the newest program files, then starts the
// main program again.
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <string>

#include "fs/app_paths.h"
#include "fs/program_folder.h"
#include "settings/settings_table.h"
#include "update/update_route.h"
#include "updater_window.h"

int main(int argc, char* argv[]) {
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("update"));
  QApplication::setApplicationDisplayName(QStringLiteral("墨舟阁检测更新"));

  // Both programs live in one folder and find it the same way.
  const std::filesystem::path exeDir = QApplication::applicationDirPath().toStdString();
  if (tml::update::updateRoute(exeDir) == tml::update::UpdateRoute::packageManager) {
    const QString notice =
        QString::fromUtf8(tml::update::kPackageManagerNotice.data(),
                          static_cast<qsizetype>(tml::update::kPackageManagerNotice.size()));
    std::fprintf(stderr, "update: %s\n", notice.toStdString().c_str());
    QMessageBox::information(nullptr, QApplication::applicationDisplayName(), notice);
    return 1;
  }
  std::string error;
  auto paths = tml::fs::locateProgramFolder(exeDir, &error);
  if (!paths) {
    std::fprintf(stderr, "update: %s\n", error.c_str());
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
