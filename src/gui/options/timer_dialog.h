#pragma once

#include <QDialog>

#include "app/shutdown.h"
#include "app/timers.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace tml::gui {

class FeatureShell;

// The timer dialog ("定时设置"): the reading-break reminder and the shutdown
// timer. "确认" stores and applies through the core; "取消" changes nothing.
class TimerDialog : public QDialog {
  Q_OBJECT
 public:
  TimerDialog(FeatureShell& shell, app::AppTimers& timers);

  // Fills the fields from the options ("定时关机" as it was last closed) and
  // shows the dialog modally.
  void open();
  void fill();
  app::TimerDialogFields fields() const;
  void confirm();

  QCheckBox* reminderBox() const { return m_reminderOn; }
  QSpinBox* reminderMinutes() const { return m_reminderMinutes; }
  QLineEdit* reminderText() const { return m_reminderText; }
  QCheckBox* shutdownBox() const { return m_shutdownOn; }
  QSpinBox* shutdownMinutes() const { return m_shutdownMinutes; }
  QPushButton* confirmButton() const { return m_confirm; }
  QPushButton* cancelButton() const { return m_cancel; }

 protected:
  void done(int result) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  FeatureShell& m_shell;
  app::AppTimers& m_timers;
  bool m_lastShutdownTicked = false;
  QCheckBox* m_reminderOn;
  QSpinBox* m_reminderMinutes;
  QLineEdit* m_reminderText;
  QCheckBox* m_shutdownOn;
  QSpinBox* m_shutdownMinutes;
  QPushButton* m_confirm;
  QPushButton* m_cancel;
};

// The countdown before the computer is turned off: fifteen seconds, then the
// system's own shutdown command. "Cancel" keeps the computer on.
class CountdownWindow : public QDialog {
  Q_OBJECT
 public:
  CountdownWindow(app::TimerClock clock, app::CommandRunner runner, QWidget* parent);

  // Shows the window modally with the count at 15.
  void start();
  // One step of the window's one-second timer.
  void tick();
  void ok();
  void cancel();

  QLabel* secondsLabel() const { return m_seconds; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }
  // Whether the computer was asked to turn off (the window stays open then).
  bool shutdownAsked() const { return m_asked; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  app::ShutdownCountdown m_countdown;
  app::CommandRunner m_runner;
  QTimer* m_timer;
  QLabel* m_seconds;
  QPushButton* m_ok;
  QPushButton* m_cancel;
  bool m_asked = false;
};

// The window's two timers: shows the reminder and the countdown when the
// core says their period has ended.
class AppTimerDriver : public QObject {
  Q_OBJECT
 public:
  AppTimerDriver(FeatureShell& shell, app::TimerClock clock, app::CommandRunner runner);

  app::AppTimers& timers() { return m_timers; }
  TimerDialog* dialog() const { return m_dialog; }
  CountdownWindow* countdown() const { return m_countdown; }
  // Asks the core what is due and acts on it; the driver's own timer calls
  // it every second.
  void tick();

 private:
  FeatureShell& m_shell;
  app::AppTimers m_timers;
  TimerDialog* m_dialog;
  CountdownWindow* m_countdown;
  QTimer* m_poll;
  bool m_reminderShowing = false;
};

}  // namespace tml::gui
