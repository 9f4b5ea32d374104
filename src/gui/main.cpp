#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <cstdio>
#include <string>

#include "app/autostart.h"
#include "app/main_window.h"
#include "app/qt_translations.h"
#include "app/web_page.h"
#include "fs/app_paths.h"
#include "fs/process_tuning.h"
#include "fs/program_folder.h"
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
  if (!tml::gui::loadQtTranslations(app))
    std::fprintf(stderr, "tomeloft: Qt's Chinese translations are missing\n");
  // Hiding to the tray must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);

  // The installed menu entry's name: desktops match windows to it (Wayland app id).
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tomeloft.Tomeloft"));

  const std::filesystem::path exeDir = QApplication::applicationDirPath().toStdString();
  std::string error;
  auto paths = tml::fs::locateProgramFolder(exeDir, &error);
  if (!paths) {
    std::fprintf(stderr, "tomeloft: %s\n", error.c_str());
    QMessageBox::critical(nullptr, QStringLiteral("墨舟阁"),
                          QStringLiteral("无法打开程序文件夹。\n\n%1").arg(QString::fromStdString(error)));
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
