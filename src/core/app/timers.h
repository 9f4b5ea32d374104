#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_table.h"

namespace tml::app {

using TimerClock = std::function<std::chrono::steady_clock::time_point()>;

// A period in minutes as the options tstm and gjtm hold it, in milliseconds;
// nothing when the text is not a whole number above 0 (the timer then keeps
// the interval it had).
std::optional<std::int64_t> timerIntervalMs(std::string_view minutes);

// The reading-break reminder and the shutdown timer of the main window, both
// repeating. The window asks due() on every tick of a short timer of its own
// (or whenever it likes) and acts on what comes back; nothing runs here.
class AppTimers {
 public:
  enum class Event { Reminder, ShutdownCountdown };

  explicit AppTimers(TimerClock clock);

  // timeset: intervals from tstm and gjtm, the reminder on when tsuse is
  // "1", the shutdown timer on when shutdownOn. A timer whose interval
  // changes, or that is switched on, starts its period afresh; otherwise a
  // running period goes on undisturbed.
  void timeset(const settings::SettingsTable& table, bool shutdownOn);

  // The events whose period has ended since the last call, reminder first;
  // each timer fires at most once per call and its next period starts now.
  std::vector<Event> due();

  bool reminderOn() const { return m_reminder.on; }
  bool shutdownOn() const { return m_shutdown.on; }
  std::optional<std::int64_t> reminderIntervalMs() const { return m_reminder.intervalMs; }
  std::optional<std::int64_t> shutdownIntervalMs() const { return m_shutdown.intervalMs; }

 private:
  struct Timer {
    bool on = false;
    std::optional<std::int64_t> intervalMs;
    std::chrono::steady_clock::time_point next;
  };
  void set(Timer& t, std::string_view minutes, bool on);

  TimerClock m_clock;
  Timer m_reminder;
  Timer m_shutdown;
};

// The timer dialog ("定时设置") as its fields show the options.
struct TimerDialogFields {
  bool reminderOn = false;      // "定时提示"
  std::string reminderMinutes;  // "每隔" … "分钟，提示"
  std::string reminderText;     // the reminder's text
  bool shutdownOn = false;      // "定时关机"
  std::string shutdownMinutes;  // … "分钟后关闭计算机。"
};

inline constexpr int kTimerMaxMinutes = 99999;
inline constexpr std::string_view kReminderIntervalError = "定时提示的间隔时间设置错误!";
inline constexpr std::string_view kShutdownTimeError = "关机时间设置错误!";

// The fields on showing the dialog; "定时关机" keeps its state from the last
// closing (unticked at the first showing).
TimerDialogFields timerDialogFields(const settings::SettingsTable& table, bool lastShutdownTicked);

// "确认": the message that keeps the dialog open, or empty when the fields
// are accepted. A ticked timer needs a whole number of minutes from 1 to
// 99999; text that is not such a number is refused like 0.
std::string_view checkTimerDialog(const TimerDialogFields& fields);

// "确认" after the check: stores tsuse, tstm, tsxx and gjtm, writes them at
// once and runs timeset. Returns the message when the fields are refused
// (nothing is stored then).
std::string_view confirmTimerDialog(const TimerDialogFields& fields, settings::SettingsTable& table,
                                    AppTimers& timers);

// The countdown before the computer is turned off: 15 seconds counted down
// by the window's one-second ticks; at 0 the computer is turned off.
class ShutdownCountdown {
 public:
  static constexpr int kSeconds = 15;
  explicit ShutdownCountdown(TimerClock clock) : m_clock(std::move(clock)) {}

  void start();
  // Seconds left now (whole seconds, counting down from 15 to 0).
  int secondsLeft() const;
  bool expired() const { return m_running && secondsLeft() == 0; }
  void stop() { m_running = false; }
  bool running() const { return m_running; }

 private:
  TimerClock m_clock;
  std::chrono::steady_clock::time_point m_start;
  bool m_running = false;
};

// The countdown window's text around the number of seconds, and the whole line.
inline constexpr std::string_view kCountdownBefore = "关机提示：计算机将于";
inline constexpr std::string_view kCountdownAfter = "秒后关闭。";
std::string countdownText(int seconds);

}  // namespace tml::app
