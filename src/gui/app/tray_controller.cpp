#include "app/tray_controller.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "app/icons.h"
#include "app/main_window.h"

namespace tml::gui {

TrayController::TrayController(MainWindow& window)
    : QObject(&window), m_window(window), m_icon(new QSystemTrayIcon(this)), m_menu(new QMenu) {
  m_icon->setIcon(appIcon());
  m_icon->setToolTip(QStringLiteral("墨舟阁"));
  m_menu->addAction(QStringLiteral("显示/隐藏 界面"), &window, [this] {
    if (m_window.isVisible())
      m_window.hideforms();
    else
      m_window.showforms();
  });
  // The tray names some commands its own way; each entry follows its
  // command's enabled state.
  const std::pair<const char*, Command> entries[] = {{"解锁/锁定 字幕", Command::captionLock},
                                                     {"选项配置", Command::options},
                                                     {"意见反馈", Command::feedback},
                                                     {"退出", Command::quit}};
  for (const auto& [caption, c] : entries) {
    QAction* target = window.command(c);
    QAction* entry = m_menu->addAction(QString::fromUtf8(caption));
    entry->setObjectName(QStringLiteral("tray.") + QString::fromLatin1(commandInfo(c).id));
    entry->setEnabled(target->isEnabled());
    connect(target, &QAction::changed, entry, [entry, target] { entry->setEnabled(target->isEnabled()); });
    connect(entry, &QAction::triggered, target, [target] {
      if (target->isEnabled()) target->trigger();
    });
  }
  // Qt opens the context menu on the right button by itself.
  m_icon->setContextMenu(m_menu);
  connect(m_icon, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason r) { activated(r); });
}

TrayController::~TrayController() { delete m_menu; }

void TrayController::add() { m_icon->show(); }
void TrayController::remove() { m_icon->hide(); }
bool TrayController::isShown() const { return m_icon->isVisible(); }

void TrayController::activated(int reason) {
  if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) m_window.setVisible(true);
}

}  // namespace tml::gui
