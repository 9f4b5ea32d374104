// The main program's update check against the dev server's update service:
// the start-up steps (rule pack, updater, program) and the menu command
// "检测更新" with their messages, the updater started on a yes, and an
// installed copy that leaves program updates to the package manager.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "dev_server.h"
#include "rules/site_rule.h"
#include "settings/ini_file.h"
#include "settings/settings_table.h"
#include "support/gui_fixture.h"
#include "support/minisign_tool.h"
#include "support/temp_dir.h"
#include "update/update_check.h"
#include "update/update_checker.h"
#include "update/update_route.h"

namespace {

using namespace tml;
using gui::Command;

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A program folder whose updater only leaves a mark, the dev server serving
// updates from a folder the test fills, and a main window with the update
// check installed and its start-up steps not yet run.
struct Checking {
  test::GuiFixture f;
  test::TempDir state;
  test::MinisignKey key{state / "key"};
  devserver::DevServer server;
  std::unique_ptr<gui::MainWindow> window;
  gui::UpdateChecker* checker = nullptr;
  int ended = 0;

  // exeDir: the running program's folder; the program folder (a portable
  // copy) when empty.
  explicit Checking(const std::string& newest, bool reachable = true, std::filesystem::path exeDir = {},
                    int delayMs = 0) {
    std::filesystem::create_directories(state / "updates");
    state.write("updates/list.txt", newest + "\n");
    devserver::DevServerOptions o;
    o.root = state / "srv";
    o.port = 0;
    o.books = 1;
    o.chapters = 1;
    o.updates = state / "updates";
    o.updatesDelayMs = delayMs;
    std::string error;
    if (!server.start(o, &error)) qFatal("dev server: %s", error.c_str());
    const std::string url = reachable ? server.serviceUrl() : "http://127.0.0.1:1/";
    f.folder().write("config/install.ini",
                     "[install]\r\nserviceurl=" + url + "\r\npublisherkey=" + key.publicKeyLine() + "\r\n");
    f.folder().write("update", "#!/bin/sh\necho ran > updater-ran\n");
    std::filesystem::permissions(f.folder() / "update", std::filesystem::perms::owner_all);

    gui::MainWindow::Options opt;
    opt.paths = fs::AppPaths(f.folder().path());
    opt.keyFile = f.folder().path() / "secret.key";
    opt.systemHotKeys = false;
    opt.showTray = false;
    opt.withFeatures = false;
    window = std::make_unique<gui::MainWindow>(opt);
    window->quitProgram = [this] { ++ended; };
    checker = gui::installUpdate(*window, exeDir.empty() ? f.folder().path() : exeDir);
  }

  bool updaterRan() { return std::filesystem::exists(f.folder() / "updater-ran"); }
  std::string stored(const char* key) {
    return settings::readIniFile(f.folder() / "config/set.ini").file.value("mainset", key).value_or("");
  }
};

class UpdateTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aNewVersionIsOfferedAndAYesStartsTheUpdater();
  void noNewVersion();
  void startUpStepsRunBesideTheWindow();
  void anInstalledCopyLeavesUpdatesToThePackageManager();
};

void UpdateTest::aNewVersionIsOfferedAndAYesStartsTheUpdater() {
  Checking c("1.10");
  test::ModalResponder responder;
  responder.answers = {false};
  c.window->command(Command::checkUpdate)->trigger();
  QCOMPARE(responder.messages, QStringList({text(update::kNewVersionQuestion)}));
  QCOMPARE(c.ended, 0);

  responder.answers = {true};
  c.window->command(Command::checkUpdate)->trigger();
  QCOMPARE(responder.messages.size(), 2);
  QCOMPARE(c.ended, 1);
  QTRY_VERIFY_WITH_TIMEOUT(c.updaterRan(), 10000);
}

void UpdateTest::noNewVersion() {
  // An unreachable service counts as no new version.
  for (bool reachable : {true, false}) {
    Checking c("1.00", reachable);
    test::ModalResponder responder;
    // At start-up nothing is said; asked from the menu, the notice.
    c.checker->checkup(false);
    QVERIFY(responder.messages.isEmpty());
    c.window->command(Command::checkUpdate)->trigger();
    QCOMPARE(responder.messages, QStringList({text(update::kUpToDateNotice)}));
    QCOMPARE(c.ended, 0);
    QVERIFY(!c.updaterRan());
  }
}

void UpdateTest::startUpStepsRunBesideTheWindow() {
  // A signed updater that arrives slowly, in four pieces.
  Checking c("1.10", true, {}, 50);
  const std::string updater = "#!/bin/sh\n" + std::string(64 * 1024, '#') + "\n";
  c.state.write("updates/update.bin", updater);
  QVERIFY(c.key.sign(c.state / "updates/update.bin"));
  c.state.write("updates/updater.txt", "3\tupdate.bin\n");

  test::ModalResponder responder;
  responder.answers = {false};
  // The window keeps handling events while the steps wait for the service
  // (with autoup "0" no question runs an event loop of its own).
  c.window->settings().setText(settings::autoup, "0");
  bool handled = false;
  QTimer::singleShot(0, [&] { handled = true; });
  QVERIFY(!c.window->siteRules().forUrl(c.server.sites().baseUrl(devserver::SiteKind::utf8)));
  c.window->runDeferredSteps();
  QVERIFY(handled);
  // The service's newer rule pack is in place, its version written, and its
  // site rules in use.
  QCOMPARE(c.stored("setvid"), std::string("1"));
  QVERIFY(std::filesystem::exists(c.f.folder() / "db/bookset.dat"));
  QVERIFY(c.window->siteRules().forUrl(c.server.sites().baseUrl(devserver::SiteKind::utf8)));
  QCOMPARE(c.f.folder().read("update"), updater);
  QCOMPARE(c.stored("upvid"), std::string("3"));
  QVERIFY(responder.messages.isEmpty());

  // autoup defaults to "1": the silent check at start-up finds the new version.
  Checking checked("1.10");
  checked.window->runDeferredSteps();
  QCOMPARE(responder.messages, QStringList({text(update::kNewVersionQuestion)}));
  QCOMPARE(checked.ended, 0);
}

void UpdateTest::anInstalledCopyLeavesUpdatesToThePackageManager() {
  test::TempDir bin;  // programs without a program folder beside them
  QCOMPARE(update::updateRoute(bin.path()), update::UpdateRoute::packageManager);
  Checking c("1.10", true, bin.path());
  c.state.write("updates/update.bin", "#!/bin/sh\n");
  QVERIFY(c.key.sign(c.state / "updates/update.bin"));
  c.state.write("updates/updater.txt", "3\tupdate.bin\n");
  test::ModalResponder responder;
  c.window->runDeferredSteps();
  QVERIFY(responder.messages.isEmpty());
  QCOMPARE(c.stored("upvid"), std::string());
  QCOMPARE(c.stored("setvid"), std::string("1"));  // rule packs live in the user's folder
  c.window->command(Command::checkUpdate)->trigger();
  QCOMPARE(responder.messages, QStringList({text(update::kPackageManagerNotice)}));
  QCOMPARE(c.ended, 0);
  QVERIFY(!c.updaterRan());
}

}  // namespace

TML_GUI_TEST_MAIN(UpdateTest)
#include "update_test.moc"
