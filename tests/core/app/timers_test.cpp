#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shutdown.h"
#include "app/timers.h"
#include "settings/settings_table.h"
#include "support/temp_dir.h"

namespace tml::app {
namespace {

using namespace std::chrono_literals;
using Event = AppTimers::Event;

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  TimerClock fn() {
    return [this] { return now; };
  }
};

class TimersTest : public ::testing::Test {
 protected:
  void SetUp() override { m_table.setwritable(true); }
  test::TempProgramFolder m_dir;
  settings::SettingsTable m_table{m_dir / "config/set.ini", {}};
  FakeClock m_clock;
  AppTimers m_timers{m_clock.fn()};
};

TEST_F(TimersTest, DialogRefusesBadNumbersOnlyForTickedTimers) {
  const struct {
    bool reminderOn;
    const char* reminder;
    bool shutdownOn;
    const char* shutdown;
    std::string_view want;
  } cases[] = {
      {true, "30", true, "1", ""},
      {true, "0", false, "30", kReminderIntervalError},
      {true, "-5", false, "30", kReminderIntervalError},
      {true, "abc", false, "30", kReminderIntervalError},
      {true, "", false, "30", kReminderIntervalError},
      {true, "100000", false, "30", kReminderIntervalError},
      {false, "0", true, "0", kShutdownTimeError},
      {false, "x", true, "99999", ""},
      {true, "0", true, "0", kReminderIntervalError},  // the reminder is checked first
      {false, "0", false, "0", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(checkTimerDialog({c.reminderOn, c.reminder, "t", c.shutdownOn, c.shutdown}), c.want)
        << c.reminder << " / " << c.shutdown;
  EXPECT_EQ(kReminderIntervalError, "定时提示的间隔时间设置错误!");
  EXPECT_EQ(kShutdownTimeError, "关机时间设置错误!");
}

TEST_F(TimersTest, ConfirmStoresWritesAndArmsTheTimers) {
  EXPECT_EQ(confirmTimerDialog({true, "0", "歇歇", false, "30"}, m_table, m_timers), kReminderIntervalError);
  EXPECT_EQ(m_table.text(settings::tsxx), "看书满半小时了，举目远眺，让眼睛休息一下吧！");  // nothing stored

  EXPECT_EQ(confirmTimerDialog({true, "2", "歇歇", true, "1"}, m_table, m_timers), "");
  settings::SettingsTable reread(m_dir / "config/set.ini", {});
  reread.getset();
  EXPECT_EQ(reread.text(settings::tsuse), "1");
  EXPECT_EQ(reread.text(settings::tstm), "2");
  EXPECT_EQ(reread.text(settings::tsxx), "歇歇");
  EXPECT_EQ(reread.text(settings::gjtm), "1");

  EXPECT_TRUE(m_timers.due().empty());
  m_clock.now += 60s;
  EXPECT_EQ(m_timers.due(), std::vector<Event>{Event::ShutdownCountdown});
  m_clock.now += 60s;  // a cancelled countdown comes back a period later
  EXPECT_EQ(m_timers.due(), (std::vector<Event>{Event::Reminder, Event::ShutdownCountdown}));
  m_clock.now += 59s;
  EXPECT_TRUE(m_timers.due().empty());

  // Unticking the reminder stops it at once; the shutdown period goes on.
  EXPECT_EQ(confirmTimerDialog({false, "2", "歇歇", true, "1"}, m_table, m_timers), "");
  EXPECT_EQ(m_table.text(settings::tsuse), "0");
  m_clock.now += 1s;
  EXPECT_EQ(m_timers.due(), std::vector<Event>{Event::ShutdownCountdown});
  m_clock.now += 10min;
  EXPECT_EQ(m_timers.due(), std::vector<Event>{Event::ShutdownCountdown});  // once per call, not ten times
}

TEST_F(TimersTest, StartUpHasNoShutdownAndBadStoredMinutesKeepTheInterval) {
  m_table.setText(settings::tsuse, "1");
  m_table.setText(settings::tstm, "1");
  m_timers.timeset(m_table, false);  // as the main window does when it is created
  EXPECT_FALSE(m_timers.shutdownOn());
  EXPECT_EQ(m_timers.shutdownIntervalMs(), 30 * 60000);
  EXPECT_EQ(m_timers.reminderIntervalMs(), 60000);

  m_clock.now += 30s;
  m_table.setText(settings::tstm, "1.5");
  m_timers.timeset(m_table, false);
  EXPECT_EQ(m_timers.reminderIntervalMs(), 60000);
  m_clock.now += 30s;  // the running period was not restarted
  EXPECT_EQ(m_timers.due(), std::vector<Event>{Event::Reminder});

  m_table.setText(settings::tstm, "3");
  m_timers.timeset(m_table, false);  // a new interval starts afresh
  m_clock.now += 2min + 59s;
  EXPECT_TRUE(m_timers.due().empty());
  m_clock.now += 1s;
  EXPECT_EQ(m_timers.due(), std::vector<Event>{Event::Reminder});

  EXPECT_EQ(timerIntervalMs("99999"), 99999LL * 60000);  // beyond 32 bits of milliseconds
  EXPECT_FALSE(timerIntervalMs("0"));
  EXPECT_FALSE(timerIntervalMs(" 5"));

  const TimerDialogFields shown = timerDialogFields(m_table, true);
  EXPECT_TRUE(shown.reminderOn);
  EXPECT_EQ(shown.reminderMinutes, "3");
  EXPECT_TRUE(shown.shutdownOn);
  EXPECT_EQ(shown.shutdownMinutes, "30");
}

TEST(ShutdownCountdownTest, CountsFifteenSecondsThenExpires) {
  FakeClock clock;
  ShutdownCountdown countdown(clock.fn());
  countdown.start();
  EXPECT_EQ(countdown.secondsLeft(), 15);
  EXPECT_EQ(countdownText(countdown.secondsLeft()), "关机提示：计算机将于 15 秒后关闭。");
  clock.now += 14999ms;
  EXPECT_EQ(countdown.secondsLeft(), 1);
  EXPECT_FALSE(countdown.expired());
  clock.now += 1ms;
  EXPECT_EQ(countdown.secondsLeft(), 0);
  EXPECT_TRUE(countdown.expired());
  countdown.stop();  // "Cancel"
  EXPECT_FALSE(countdown.expired());
}

TEST(ShutdownTest, TriesTheDesktopsCommandsInOrderWithoutAShell) {
  std::vector<std::vector<std::string>> ran;
  auto failing = [&](const std::vector<std::string>& argv) {
    ran.push_back(argv);
    return argv[0] == "dbus-send" ? 0 : 1;
  };
  EXPECT_TRUE(shutdownComputer(failing));
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[0], (std::vector<std::string>{"systemctl", "poweroff"}));
  EXPECT_FALSE(shutdownComputer([](const std::vector<std::string>&) { return -1; }));

  // The real runner passes arguments as they are, without a shell reading them.
  test::TempDir dir;
  const std::string marker = (dir / "m; touch x").string();
  EXPECT_EQ(runCommand({"touch", marker}), 0);
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
  EXPECT_EQ(runCommand({"false"}), 1);
  EXPECT_EQ(runCommand({"no-such-program-tomeloft"}), -1);
}

}  // namespace
}  // namespace tml::app
