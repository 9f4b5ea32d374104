/*
 * Tests the options dialog logic. showset fills an OptionsForm from the SettingsTable,
 * confirmOptions stores the form and calls the applier, and hotkeydown turns a key press into a
 * hot-key string. RecordingApplier stands in for the UI: it records the order of its callbacks and
 * fails if the settings file already exists when any of them runs, which checks that writing to
 * disk comes last.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "options/options_form.h"
#include "settings/settings_table.h"
#include "support/temp_dir.h"

namespace tml::options {
namespace {

class RecordingApplier : public OptionsApplier {
 public:
  RecordingApplier(settings::SettingsTable& table, std::filesystem::path file)
      : m_table(table), m_file(file) {}
  // Also acts like a control that stores and writes a setting while options are applied. That
  // writesetx must not create the file yet, or record's check in the later callbacks fails.
  void usesetx(const settings::UseSetPlan& plan) override {
    record("usesetx");
    m_plan = plan;
    // A control's change event that stores its value while options are applied.
    m_table.setText(settings::voicevolume, "7");
    m_table.writesetx(settings::voicevolume);
  }
  void setcaption() override { record("setcaption"); }
  void setCloseState(const app::CloseState& state) override {
    record("close");
    m_close = state;
  }

  std::vector<std::string> calls;
  settings::UseSetPlan m_plan;
  app::CloseState m_close;

 private:
  void record(const char* name) {
    // Nothing reaches the file before writeset, which comes last.
    EXPECT_FALSE(std::filesystem::exists(m_file)) << name;
    calls.push_back(name);
  }
  settings::SettingsTable& m_table;
  std::filesystem::path m_file;
};

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { m_table.setwritable(true); }
  std::filesystem::path file() const { return m_dir / "config/set.ini"; }
  test::TempProgramFolder m_dir;
  settings::SettingsTable m_table{m_dir / "config/set.ini", m_dir / "key"};
};

// Out-of-range values are corrected: sscount 99 is stored as "10", captionsize -3 as "0" and
// downthreads 12 as "8". An empty custom capkey becomes "Alt+C", and a non-custom bosskey is
// stored as "Alt+X" whatever its field holds. Colours are stored as uppercase #RRGGBB. closehide
// false with closenoqr true gives Quit without asking.
TEST_F(OptionsTest, ConfirmStoresAppliesSetsTheCloseDialogThenWrites) {
  OptionsForm form = showset(m_table, {}, 0);
  form.autostart = true;
  form.closehide = false;
  form.closenoqr = true;
  form.showkey = {true, "Ctrl+Alt+7"};
  form.capkey = {true, ""};  // "自定义" with an empty field: the default
  form.bosskey = {false, "Shift+F11"};
  form.lockcap = true;
  form.captioncolor = reader::rgb(255, 0, 0);
  form.shadecolor = reader::rgb(0xab, 0xcd, 0xef);
  form.sscount = 99;
  form.captionsize = -3;
  form.proxypass = "s3cret";
  form.downthreads = 12;
  form.downdelay = 250;
  RecordingApplier applier(m_table, file());
  confirmOptions(form, m_table, applier, true);

  EXPECT_EQ(applier.calls, (std::vector<std::string>{"usesetx", "setcaption", "close"}));
  EXPECT_EQ(applier.m_plan.autostart, true);
  EXPECT_TRUE(applier.m_plan.captionLocked);
  EXPECT_EQ(applier.m_plan.showKey, "Ctrl+Alt+7");
  EXPECT_EQ(applier.m_plan.capKey, "Alt+C");
  EXPECT_EQ(applier.m_plan.bossKey, "Alt+X");
  EXPECT_EQ(applier.m_close.choice, app::CloseChoice::Quit);
  EXPECT_TRUE(applier.m_close.noAsk);

  settings::SettingsTable reread(file(), m_dir / "key");
  reread.getset();
  const std::pair<settings::Set, const char*> want[] = {
      {settings::Set::autostart, "1"},
      {settings::Set::closehide, "0"},
      {settings::Set::closenoqr, "1"},
      {settings::Set::showkey, "Ctrl+Alt+7"},
      {settings::Set::capkey, "Alt+C"},
      {settings::Set::bosskey, "Alt+X"},
      {settings::Set::captioncolor, "#FF0000"},
      {settings::Set::shadecolor, "#ABCDEF"},
      {settings::Set::sscount, "10"},
      {settings::Set::captionsize, "0"},
      {settings::Set::voicechoise, "-1"},
      {settings::Set::lockcap, "1"},
      {settings::Set::proxypass, "s3cret"},
      {settings::Set::proxytype, "1"},
      {settings::Set::downthreads, "8"},
      {settings::Set::downdelay, "250"},
      // Written by writeset with the rest: the value set while applying was
      // kept in memory but not written on its own.
      {settings::Set::voicevolume, "7"},
  };
  for (auto [entry, value] : want)
    EXPECT_EQ(reread.text(entry), value) << m_table.def(static_cast<int>(entry)).key;
  // The table is left writable after confirming.
  EXPECT_TRUE(m_table.writable());
}

// Values that do not parse keep the previous form's value. voicechoise 3 keeps index 1 when only 2
// voices exist, but gives 3 when there are 4. A stored showkey marks it as custom, while capkey,
// not stored, is not custom and keeps its previous text. Calling showset again discards edits and
// writes nothing.
TEST_F(OptionsTest, ShowsetAndResetShowTheStoredValues) {
  m_table.setText(settings::showkey, "Shift+F11");
  m_table.setText(settings::voicechoise, "3");
  m_table.setText(settings::voicerate, "fast");
  m_table.setText(settings::shadetype, "4");
  m_table.setText(settings::captioncolor, "#00ff00");
  m_table.setText(settings::downthreads, "5");
  m_table.setText(settings::downdelay, "soon");
  OptionsForm before;
  before.downdelay = 40;
  before.voiceIndex = 1;
  before.voiceRate = 6;
  before.capkey = {true, "Ctrl+Q"};
  OptionsForm shown = showset(m_table, before, 2);
  EXPECT_TRUE(shown.showkey.custom);
  EXPECT_EQ(shown.showkey.field, "Shift+F11");
  EXPECT_FALSE(shown.capkey.custom);
  EXPECT_EQ(shown.capkey.field, "Ctrl+Q");  // the disabled field keeps its text
  EXPECT_EQ(shown.voiceIndex, 1);           // voice 3 of 2: the selection stays
  EXPECT_EQ(shown.voiceRate, 6);            // not a number: the slider stays
  EXPECT_EQ(shown.shadetype, 4);
  EXPECT_EQ(shown.captioncolor, reader::rgb(0, 255, 0));
  EXPECT_EQ(shown.downthreads, 5);
  EXPECT_EQ(shown.downdelay, 40);  // not a number: the box stays
  EXPECT_EQ(showset(m_table, before, 4).voiceIndex, 3);

  // "重置" after edits: the stored values come back and nothing is written.
  OptionsForm edited = shown;
  edited.autostart = true;
  edited.showkey = {false, "x"};
  edited.proxyserver = "127.0.0.9";
  OptionsForm reset = showset(m_table, edited, 2);
  EXPECT_FALSE(reset.autostart);
  EXPECT_TRUE(reset.showkey.custom);
  EXPECT_EQ(reset.proxyserver, "");
  EXPECT_FALSE(std::filesystem::exists(file()));
}

// Modifiers come in the order Shift, Ctrl, Alt, followed by the key. Accepted keys are a single
// uppercase letter or digit and F1 to F12. Other keys, such as Tab, F13, F0, F01 or a lowercase
// letter, add nothing, so the result is only the modifiers, or empty.
TEST(HotKeyCaptureTest, KeyPresses) {
  const struct {
    const char* key;
    bool shift, ctrl, alt;
    const char* want;
  } cases[] = {
      {"B", false, true, true, "Ctrl+Alt+B"},
      {"F11", true, false, false, "Shift+F11"},
      {"Control", false, true, false, "Ctrl"},
      {"Tab", false, false, false, ""},
      {"7", true, true, true, "Shift+Ctrl+Alt+7"},
      {"F12", false, false, true, "Alt+F12"},
      {"F13", false, false, true, "Alt"},
      {"F0", false, false, false, ""},
      {"F01", false, false, false, ""},
      {"b", false, false, false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hotkeydown(c.key, c.shift, c.ctrl, c.alt), c.want) << c.key;
}

}  // namespace
}  // namespace tml::options
