#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace tml::gui {

class MainWindow;

// The tray icon ("墨舟阁") and its menu. A left click or double click makes
// the main window visible without raising it; the right button opens the menu.
class TrayController : public QObject {
  Q_OBJECT
 public:
  explicit TrayController(MainWindow& window);
  ~TrayController() override;

  void add();
  void remove();
  bool isShown() const;
  QMenu* menu() const { return m_menu; }
  QSystemTrayIcon* icon() const { return m_icon; }

  // The tray's mouse events as the system delivers them.
  void activated(int reason);

 private:
  MainWindow& m_window;
  QSystemTrayIcon* m_icon;
  QMenu* m_menu;
};

}  // namespace tml::gui
