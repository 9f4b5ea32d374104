#include "app/timers.h"

namespace tml::app {

namespace {

std::optional<int> wholeMinutes(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool acceptedMinutes(std::string_view text) {
  auto v = wholeMinutes(text);
  return v && *v >= 1 && *v <= kTimerMaxMinutes;
}

}  // namespace

std::optional<std::int64_t> timerIntervalMs(std::string_view minutes) {
  auto v = wholeMinutes(minutes);
  if (!v || *v <= 0) return std::nullopt;
  return static_cast<std::int64_t>(*v) * 60000;
}

AppTimers::AppTimers(TimerClock clock) : m_clock(std::move(clock)) {}

void AppTimers::set(Timer& t, std::string_view minutes, bool on) {
  bool restart = false;
  if (auto ms = timerIntervalMs(minutes); ms && ms != t.intervalMs) {
    t.intervalMs = ms;
    restart = true;
  }
  if (on && !t.on) restart = true;
  t.on = on;
  if (restart && t.intervalMs) t.next = m_clock() + std::chrono::milliseconds(*t.intervalMs);
}

void AppTimers::timeset(const settings::SettingsTable& table, bool shutdownOn) {
  set(m_reminder, table.get(settings::tstm), table.get(settings::tsuse));
  set(m_shutdown, table.get(settings::gjtm), shutdownOn);
}

std::vector<AppTimers::Event> AppTimers::due() {
  std::vector<Event> events;
  const auto now = m_clock();
  auto check = [&](Timer& t, Event e) {
    if (!t.on || !t.intervalMs || now < t.next) return;
    events.push_back(e);
    t.next = now + std::chrono::milliseconds(*t.intervalMs);
  };
  check(m_reminder, Event::Reminder);
  check(m_shutdown, Event::ShutdownCountdown);
  return events;
}

TimerDialogFields timerDialogFields(const settings::SettingsTable& table, bool lastShutdownTicked) {
  return TimerDialogFields{table.get(settings::tsuse), table.get(settings::tstm), table.get(settings::tsxx),
                           lastShutdownTicked, table.get(settings::gjtm)};
}

std::string_view checkTimerDialog(const TimerDialogFields& f) {
  if (f.reminderOn && !acceptedMinutes(f.reminderMinutes)) return kReminderIntervalError;
  if (f.shutdownOn && !acceptedMinutes(f.shutdownMinutes)) return kShutdownTimeError;
  return {};
}

std::string_view confirmTimerDialog(const TimerDialogFields& f, settings::SettingsTable& table,
                                    AppTimers& timers) {
  if (auto error = checkTimerDialog(f); !error.empty()) return error;
  table.set(settings::tsuse, f.reminderOn);
  table.set(settings::tstm, f.reminderMinutes);
  table.set(settings::tsxx, f.reminderText);
  table.set(settings::gjtm, f.shutdownMinutes);
  table.writesetx(settings::tsuse);
  for (auto n : {settings::tstm, settings::tsxx, settings::gjtm}) table.writesetx(n);
  timers.timeset(table, f.shutdownOn);
  return {};
}

void ShutdownCountdown::start() {
  m_start = m_clock();
  m_running = true;
}

int ShutdownCountdown::secondsLeft() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(m_clock() - m_start).count();
  return elapsed >= kSeconds ? 0 : kSeconds - static_cast<int>(elapsed);
}

std::string countdownText(int seconds) {
  return std::string(kCountdownBefore) + " " + std::to_string(seconds) + " " + std::string(kCountdownAfter);
}

}  // namespace tml::app
