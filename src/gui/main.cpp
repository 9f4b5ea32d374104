#include <QApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>

#include "app/autostart.h"
#include "app/main_window.h"
#include "app/web_page.h"
#include "fs/app_paths.h"
#include "fs/process_tuning.h"
#include "settings/settings_table.h"

int main(int argc, char* argv[]) {
  tml::fs::tuneAllocatorForPages();
  tml::gui::WebPage::registerScheme();
  // Everything the user sees is Chinese, the embedded browser's own pages and
  // the date format of the chapter lists included.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tomeloft"));
  QApplication::setApplicationDisplayName(QStringLiteral("墨舟阁"));
  // Hiding to the tray must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);

  const std::filesystem::path exeDir = QApplication::applicationDirPath().toStdString();
  const std::filesystem::path skeleton = exeDir / ".." / "share" / "tomeloft" / "skeleton";
  auto paths = tml::fs::AppPaths::locate(exeDir, skeleton);
  if (!paths) {
    std::fprintf(stderr, "tomeloft: no program folder: neither %s/config nor the data folder can be used\n",
                 exeDir.string().c_str());
    return 1;
  }

  tml::gui::MainWindow::Options options;
  options.paths = *paths;
  options.executable = QApplication::applicationFilePath().toStdString();
  options.autostartDir = tml::app::defaultAutostartDir();
  options.keyFile = tml::settings::SettingsTable::defaultKeyFile();
  auto* window = new tml::gui::MainWindow(std::move(options));
  window->show();
  window->raise();
  const int rc = app.exec();
  delete window;
  return rc;
}
