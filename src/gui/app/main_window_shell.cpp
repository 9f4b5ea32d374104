#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QUrl>

#include "app/autostart.h"
#include "app/close_dialog.h"
#include "app/global_hotkeys.h"
#include "app/main_window.h"
#include "app/service_address.h"
#include "app/tray_controller.h"
#include "library/library_db.h"
#include "settings/settings_table.h"
#include "settings/use_set_plan.h"

namespace tml::gui {

namespace {

// The order in which hideforms closes the dialogs that are open.
constexpr DialogSlot kHideOrder[] = {
    DialogSlot::AddBook,       DialogSlot::SearchRules, DialogSlot::Login,
    DialogSlot::Category,      DialogSlot::Options,     DialogSlot::ReadTemplate,
    DialogSlot::ChapterEditor, DialogSlot::About,       DialogSlot::ResizeOutline,
    DialogSlot::SkinManager,   DialogSlot::NetShelf,    DialogSlot::ChapterAttributes,
    DialogSlot::Close,         DialogSlot::Question,    DialogSlot::Notice};

}  // namespace

void MainWindow::useset() {
  settings::SettingsTable& s = *m_settings;
  s.setwritable(false);
  QSize screen(1920, 1080);
  if (QScreen* sc = QGuiApplication::primaryScreen()) screen = sc->availableSize();
  const auto plan = settings::planUseset(s, screen.width(), screen.height(), width(), height());
  app::autostart(plan.autostart, m_options.executable, m_options.autostartDir);
  resize(plan.windowWidth, plan.windowHeight);
  newhotkey(1, QString::fromStdString(plan.showKey));
  newhotkey(2, QString::fromStdString(plan.capKey));
  newhotkey(3, QString::fromStdString(plan.bossKey));
  if (plan.volume) m_voicevolume->setValue(*plan.volume);
  command(Command::captionLock)->setChecked(plan.captionLocked);
  s.setwritable(true);
  if (plan.maximise) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::usesetx() {
  settings::SettingsTable& s = *m_settings;
  s.setwritable(false);
  const auto plan = settings::planUsesetx(s);
  app::autostart(plan.autostart, m_options.executable, m_options.autostartDir);
  newhotkey(1, QString::fromStdString(plan.showKey));
  newhotkey(2, QString::fromStdString(plan.capKey));
  newhotkey(3, QString::fromStdString(plan.bossKey));
  command(Command::captionLock)->setChecked(plan.captionLocked);
  s.setwritable(true);
}

bool MainWindow::newhotkey(int id, const QString& text) {
  if (!m_options.systemHotKeys) return false;
  return m_hotKeys->newhotkey(id, text);
}

void MainWindow::txtadvtimeTick() {
  if (m_txtadvtime->interval() == 100) {
    m_txtadvtime->setInterval(60000);
    runDeferredSteps();
  }
}

void MainWindow::runDeferredSteps() {
  if (m_startup.runOnce()) Q_EMIT m_events->startupFinished();
}

void MainWindow::connectioncreat() {
  m_db = library::LibraryDb::connectioncreat(m_options.paths);
  if (!m_db) tsxx(QStringLiteral("连接数据库失败!"));
}

void MainWindow::registerDialog(DialogSlot slot, QWidget* dialog) {
  m_dialogs[static_cast<size_t>(slot)] = dialog;
}

void MainWindow::showforms() {
  if (m_caption && m_settings->get(settings::showcaption)) m_caption->show();
  show();
  raise();
  activateWindow();
}

void MainWindow::hideforms() {
  if (m_caption) m_caption->hide();
  for (DialogSlot slot : kHideOrder) {
    QWidget* d = m_dialogs[static_cast<size_t>(slot)];
    if (d && d->isVisible()) d->close();
  }
  hide();
}

void MainWindow::bossKey() {
  if (m_bosshidden) {
    m_bosshidden = false;
    showforms();
    if (m_options.showTray) m_tray->add();
    return;
  }
  m_bosshidden = true;
  Q_EMIT m_events->bossHiding();
  hideforms();
  m_tray->remove();
}

void MainWindow::hotKeyActivated(int id) {
  if (id == 1) setVisible(true);
  if (id == 2) {
    QAction* caption = command(Command::captionToggle);
    if (caption->isEnabled()) caption->trigger();
  }
  if (id == 3) bossKey();
}

void MainWindow::closeset() { m_closeDialog->closeset(trayAvailable && trayAvailable()); }

void MainWindow::closeb() {
  // The tray may have come or gone since the dialog was set up.
  closeset();
  if (m_closeDialog->noAskBox()->isChecked()) {
    confirmClose(m_closeDialog->state());
    return;
  }
  if (m_closeDialog->exec() == QDialog::Accepted) confirmClose(m_closeDialog->state());
}

void MainWindow::confirmClose(const app::CloseState& state) {
  if (m_closeDialog->isVisible()) m_closeDialog->close();
  switch (state.choice) {
    case app::CloseChoice::Quit:
      endProgram();
      break;
    case app::CloseChoice::HideToTray:
      hideforms();
      break;
    case app::CloseChoice::Minimise:
      showMinimized();
      break;
  }
}

void MainWindow::endProgram() {
  m_ending = true;
  if (quitProgram) quitProgram();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window manager's close button acts as the title row's "关闭".
  if (m_ending) {
    event->accept();
    return;
  }
  event->ignore();
  QTimer::singleShot(0, this, [this] { closeb(); });
}

}  // namespace tml::gui
