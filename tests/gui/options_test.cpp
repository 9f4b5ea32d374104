/*
 * Drives the options dialog, the timer dialog and the shutdown countdown window through their
 * named child controls, with a started GUI fixture standing in for the running program.
 * OptionsSetup installs the options features with a fixed voice list, a clock that only the test
 * moves and a command runner that records argv lists instead of running them. Each modal dialog is
 * opened by a trigger and worked on inside whileOpen, which runs the test's steps while the
 * dialog's own event loop is running and closes it afterwards. Results are checked in the settings
 * table, in the settings file on disk and in the window's other dialogs. The voice and proxy tests
 * need espeak-ng and tinyproxy installed: the voice test fails without espeak-ng, and the proxy
 * test skips without tinyproxy.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "app/close_dialog.h"
#include "fs/atomic_file.h"
#include "options/caption_preview.h"
#include "options/hotkey_edit.h"
#include "options/options_dialog.h"
#include "options/options_install.h"
#include "options/timer_dialog.h"
#include "settings/settings_table.h"
#include "speech/espeak_engine.h"
#include "speech/null_sink.h"
#include "speech/speech_controller.h"
#include "speech/speech_install.h"
#include "support/gui_fixture.h"
#include "support/http_server.h"
#include "support/proxy_process.h"

using namespace tml;
using gui::OptionsDialog;

namespace {

// A main window with the options installed over a clock the test moves and a
// command runner that records instead of turning anything off.
struct OptionsSetup {
  // Started in the constructor before installOptions runs, because installing needs the fixture's
  // main window.
  test::GuiFixture f;
  // Begins one hour after the steady_clock epoch and changes only through advance, so the elapsed
  // times seen by the timers are exact whole seconds.
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  // Each argv the runner was asked to run, in call order; the runner always reports exit status 0.
  std::vector<std::vector<std::string>> commands;
  gui::OptionsFeatures features;

  // The voice list is captured by value, so the dialog sees a fixed list. The clock and runner
  // lambdas capture this, so the object must stay where it was built for as long as the window can
  // call them.
  explicit OptionsSetup(std::vector<speech::Voice> voices = {}) {
    f.start();
    gui::OptionsSetup setup;
    setup.voices = [voices] { return voices; };
    setup.clock = [this] { return now; };
    setup.runner = [this](const std::vector<std::string>& argv) {
      commands.push_back(argv);
      return 0;
    };
    features = gui::installOptions(f.window(), setup);
  }
  gui::MainWindow& w() { return f.window(); }
  OptionsDialog* dialog() { return features.dialog; }
  settings::SettingsTable& s() { return w().settings(); }
  template <class T>
  T* control(const char* name) {
    // findChild searches all descendants by objectName; a missing name aborts the whole run with
    // qFatal, so callers never get null.
    T* c = dialog()->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
  }
  QCheckBox* box(const char* name) { return control<QCheckBox>(name); }
  // Reads config/set.ini under the fixture folder on each call, so it shows what reached the disk
  // rather than what the settings table holds in memory.
  std::string settingsFile() {
    std::string bytes;
    fs::readFile(f.folder().path() / "config" / "set.ini", bytes);
    return bytes;
  }
  void advance(std::chrono::seconds by) { now += by; }

  // Runs trigger; act runs once while the first modal dialog other than a
  // message window is open (message windows are answered and recorded in
  // responder).
  bool whileOpen(test::ModalResponder& responder, const std::function<void()>& trigger,
                 const std::function<void(QWidget*)>& act) {
    // opened marks that the first qualifying dialog was seen; acting stops this handler from
    // reacting while act is still running.
    bool opened = false, acting = false;
    responder.onDialog = [&](QWidget* modal) {
      if (acting) return;
      // Any dialog after the first one is closed at once, so that trigger can return.
      if (opened) {
        modal->close();
        return;
      }
      opened = acting = true;
      // The responder's own timer does not fire again while it runs act, so
      // message windows that act opens are answered by another one.
      test::ModalResponder inner;
      // The inner responder gets a copy of the answers, so message windows that act opens are
      // answered the same way; what they showed is added to the outer record afterwards.
      inner.answers = responder.answers;
      inner.onDialog = [](QWidget*) {};  // the dialog act works on stays open
      act(modal);
      responder.messages << inner.messages;
      acting = false;
      // Closes the dialog when act left it open, for example after a refused confirm, so that the
      // modal loop inside trigger ends.
      if (modal->isVisible()) modal->close();
    };
    // trigger blocks in the dialog's modal loop until it closes; the handler above runs during
    // that loop.
    trigger();
    // Cleared because the handler refers to locals of this call that go out of scope when it
    // returns.
    responder.onDialog = nullptr;
    return opened;
  }
};

// Screenshots for looking at, when TML_SHOTS names a folder.
void shot(QWidget* w, const QString& name) {
  // With TML_SHOTS unset or empty nothing is grabbed, so ordinary runs write no files.
  const QByteArray dir = qgetenv("TML_SHOTS");
  if (dir.isEmpty()) return;
  // Pending layout and paint events are processed first, so the grab shows the widget as currently
  // set up.
  QApplication::processEvents();
  w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/h6-") + name + QStringLiteral(".png"));
}

}  // namespace

// Qt Test runs each private slot as a separate test, in the order declared.
class OptionsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void confirmStoresAppliesAndReopensWithTheSameValues();
  void resetShowsTheStoredValuesAndWritesNothing();
  void hotKeyFieldsTakeKeyPressesOnly();
  void voiceListAndRateLabel();
  void realSpeechVoicesAreListedChosenAndStored();
  void proxyTestGoesThroughTheFieldsAsTyped();
  void timerDialogRefusesZeroMinutesWithItsMessages();
  void reminderAndShutdownCountdownFollowTheConfirmedDialog();
};

void OptionsTest::confirmStoresAppliesAndReopensWithTheSameValues() {
  OptionsSetup t;
  test::ModalResponder responder;
  // Ticked beforehand so that finding it unticked afterwards shows the confirmed closehide value
  // reached the close dialog.
  t.w().closeDialog()->quitChoice()->setChecked(true);
  options::OptionsForm edited;
  const bool opened = t.whileOpen(
      responder, [&] { t.w().command(gui::Command::options)->trigger(); },
      [&](QWidget* modal) {
        QCOMPARE(modal, t.dialog());
        QCOMPARE(t.dialog()->currentPage(), OptionsDialog::Basic);
        // Visits every page once for screenshots, then returns to Basic for the edits.
        for (int page = 0; page < OptionsDialog::PageCount; ++page) {
          t.dialog()->choosePage(static_cast<OptionsDialog::Page>(page));
          shot(t.dialog(), QStringLiteral("options-%1").arg(page));
        }
        t.dialog()->choosePage(OptionsDialog::Basic);
        // The object names differ from the settings they edit; the trailing comments name the
        // setting each control stores.
        t.box("toolbar")->setChecked(true);  // closehide
        t.box("tooltxt")->setChecked(true);  // closenoqr
        t.control<QSpinBox>("sscount")->setValue(7);
        // Choosing the custom radio enables capkeyv, so the key press below is taken.
        t.control<QRadioButton>("capkey2")->setChecked(true);
        QTest::keyClick(t.control<QLineEdit>("capkeyv"), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        t.box("showshade")->setChecked(true);
        t.control<gui::ColourButton>("captioncolor")->setColour(QColor(255, 0, 0));
        t.control<QComboBox>("shadetype")->setCurrentIndex(4);
        t.control<QComboBox>("proxytype")->setCurrentIndex(0);
        t.control<QLineEdit>("proxyserver")->setText(QStringLiteral("127.0.0.1"));
        t.control<QLineEdit>("proxyport")->setText(QStringLiteral("1080"));
        t.control<QLineEdit>("proxypass")->setText(QStringLiteral("pw-Zq81"));
        t.control<QSpinBox>("downthreads")->setValue(6);
        t.control<QSpinBox>("downdelay")->setValue(1500);
        // Kept so that the colour can later be compared in the form's own type, while the table is
        // checked against its text "#FF0000".
        edited = t.dialog()->form();
        t.dialog()->confirmButton()->click();
        QVERIFY(!t.dialog()->isVisible());
      });
  QVERIFY(opened);
  QVERIFY(responder.messages.isEmpty());

  // Expected text in the settings table. showkey was not edited, so Alt+B is the value already
  // held before the dialog opened.
  const std::pair<settings::Set, const char*> stored[] = {
      {settings::closehide.entry, "1"},
      {settings::closenoqr.entry, "1"},
      {settings::sscount.entry, "7"},
      {settings::capkey.entry, "Ctrl+Alt+K"},
      {settings::showkey.entry, "Alt+B"},
      {settings::showshade.entry, "1"},
      {settings::captioncolor.entry, "#FF0000"},
      {settings::shadetype.entry, "4"},
      {settings::proxytype.entry, "0"},
      {settings::proxyport.entry, "1080"},
      {settings::downthreads.entry, "6"},
      {settings::downdelay.entry, "1500"},
      {settings::voicechoise.entry, "-1"}};  // no voices installed
  // Compared as text, so a number stored as "07" or a key written in another order would fail.
  for (const auto& [entry, value] : stored) QCOMPARE(t.s().text(entry), std::string(value));
  // Written at once, the password only in its protected form.
  const std::string file = t.settingsFile();
  // The file is checked at once after confirm, with no further event processing, so confirm itself
  // must have written it.
  QVERIFY(file.find("capkey=Ctrl+Alt+K") != std::string::npos);
  // The typed password must not appear in plain form, yet its key must be present.
  QVERIFY(file.find("pw-Zq81") == std::string::npos);
  QVERIFY(file.find("proxypass=") != std::string::npos);
  // The window applied them: the close dialog follows closehide and closenoqr.
  QVERIFY(!t.w().closeDialog()->quitChoice()->isChecked());
  QVERIFY(t.w().closeDialog()->noAskBox()->isChecked());

  // Reopened from another page's caller, the dialog shows what was stored.
  t.dialog()->choosePage(OptionsDialog::Proxy);
  t.dialog()->setForm(options::OptionsForm{});
  QVERIFY(t.whileOpen(
      responder, [&] { t.dialog()->showset(OptionsDialog::Caption); },
      [&](QWidget*) {
        QCOMPARE(t.dialog()->currentPage(), OptionsDialog::Caption);
        const options::OptionsForm shown = t.dialog()->form();
        QCOMPARE(shown.capkey.field, std::string("Ctrl+Alt+K"));
        // The custom flag is reloaded per key: capkey was set by key press, while showkey kept its
        // default choice.
        QVERIFY(shown.capkey.custom && !shown.showkey.custom);
        QCOMPARE(shown.sscount, 7);
        QCOMPARE(shown.captioncolor, edited.captioncolor);
        QCOMPARE(shown.shadetype, 4);
        QCOMPARE(shown.proxypass, std::string("pw-Zq81"));
        QCOMPARE(shown.downthreads, 6);
        QCOMPARE(shown.downdelay, 1500);
        QVERIFY(shown.closehide && shown.closenoqr && shown.showshade);
        // Each field's enabled state follows its radio choice after loading.
        QVERIFY(t.control<QLineEdit>("capkeyv")->isEnabled());
        QVERIFY(!t.control<QLineEdit>("showkeyv")->isEnabled());
      }));
}

void OptionsTest::resetShowsTheStoredValuesAndWritesNothing() {
  OptionsSetup t;
  test::ModalResponder responder;
  // Snapshot of the file before the dialog opens, for the byte-for-byte check at the end.
  const std::string before = t.settingsFile();
  QVERIFY(t.whileOpen(
      responder, [&] { t.w().command(gui::Command::options)->trigger(); },
      [&](QWidget*) {
        const options::OptionsForm stored = t.dialog()->form();
        t.box("autoup")->setChecked(!stored.autoup);
        // Always chooses a value different from the stored one: with 3 stored it sets 4, otherwise
        // 3.
        t.control<QSpinBox>("ssout")->setValue(stored.ssout == 3 ? 4 : 3);
        t.control<QRadioButton>("bosskey2")->setChecked(true);
        t.control<QLineEdit>("bosskeyv")->setText(QStringLiteral("F9"));
        t.control<QLineEdit>("proxyuser")->setText(QStringLiteral("someone"));
        t.box("showback")->setChecked(!stored.captionback);
        // The same trick for downthreads: with 8 stored it sets 1, otherwise 8.
        t.control<QSpinBox>("downthreads")->setValue(stored.downthreads == 8 ? 1 : 8);
        t.control<QSpinBox>("downdelay")->setValue(stored.downdelay + 700);
        // Reset reloads the stored values into the open dialog; it does not close it.
        t.dialog()->resetButton()->click();
        const options::OptionsForm shown = t.dialog()->form();
        QCOMPARE(shown.autoup, stored.autoup);
        QCOMPARE(shown.ssout, stored.ssout);
        QVERIFY(!shown.bosskey.custom);
        QVERIFY(!t.control<QLineEdit>("bosskeyv")->isEnabled());
        QCOMPARE(shown.proxyuser, stored.proxyuser);
        QCOMPARE(shown.captionback, stored.captionback);
        QCOMPARE(shown.downthreads, stored.downthreads);
        QCOMPARE(shown.downdelay, stored.downdelay);
        // The caption preview is refreshed by reset too, not only the checkbox.
        QCOMPARE(t.dialog()->preview()->look().back, stored.captionback);  // the preview follows
        // Closing with the window's button throws the edits away too.
      }));
  // whileOpen closed the dialog without confirm, and the file stayed unchanged.
  QCOMPARE(t.settingsFile(), before);
}

void OptionsTest::hotKeyFieldsTakeKeyPressesOnly() {
  // A bare field with no dialog around it, so only its own key handling is tested.
  gui::HotKeyEdit field;
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
  };
  // A modifier pressed alone gives only its name; keypad 7 and a bare space clear the field; a
  // plain letter needs no modifier.
  const Case cases[] = {
      {Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+B"},
      {Qt::Key_F11, Qt::ShiftModifier, "Shift+F11"},
      {Qt::Key_Control, Qt::ControlModifier, "Ctrl"},
      {Qt::Key_7, Qt::AltModifier, "Alt+7"},
      {Qt::Key_7, Qt::KeypadModifier, ""},  // keypad digits are not main-keyboard digits
      {Qt::Key_Space, Qt::NoModifier, ""},
      {Qt::Key_Q, Qt::NoModifier, "Q"},
  };
  for (const Case& c : cases) {
    // Reset to "old" before each case so that an empty result proves the key cleared the field and
    // did not merely leave it unchanged.
    field.setText(QStringLiteral("old"));
    QTest::keyClick(&field, c.key, c.modifiers);
    QCOMPARE(field.text(), QString::fromLatin1(c.text));
  }
  // Typed text never reaches the field, whatever the key's character.
  QTest::keyClicks(&field, QStringLiteral("ab"));
  QCOMPARE(field.text(), QStringLiteral("B"));
}

void OptionsTest::voiceListAndRateLabel() {
  // Two fake voices, so list positions 0 and 1 exist and 5 does not.
  OptionsSetup t({{"cmn", "Chinese (Mandarin)"}, {"en", "English"}});
  auto* voices = t.control<QComboBox>("voicecom");
  // Listed when the dialog is first filled, not when the window starts.
  QCOMPARE(voices->count(), 0);
  // Filling the controls reads the voices callback; the list is empty until then.
  t.dialog()->loadControls();
  QCOMPARE(voices->count(), 2);
  QCOMPARE(voices->currentIndex(), 0);
  auto* rate = t.control<QSlider>("voicerate");
  auto* label = t.control<QLabel>("voicerateLabel");
  // The label shows the slider value as a plain number, negative values included.
  for (int v : {-10, 3, 10}) {
    rate->setValue(v);
    QCOMPARE(label->text(), QString::number(v));
  }
  // A stored voice outside the list leaves the selection; one inside selects it.
  test::ModalResponder responder;
  // voicechoise holds a list position, so "1" selects the second entry.
  t.s().setText(settings::voicechoise, "1");
  t.s().setText(settings::voicerate, "-4");
  QVERIFY(t.whileOpen(
      responder, [&] { t.dialog()->showset(OptionsDialog::Speech); },
      [&](QWidget*) {
        // The rate label shows the stored rate as soon as the dialog loads.
        QCOMPARE(voices->currentIndex(), 1);
        QCOMPARE(label->text(), QStringLiteral("-4"));
      }));
  // Position 5 does not exist in a two-entry list, so the selection stays at 1, left there by the
  // previous opening.
  t.s().setText(settings::voicechoise, "5");
  QVERIFY(t.whileOpen(
      responder, [&] { t.dialog()->showset(OptionsDialog::Speech); },
      [&](QWidget*) { QCOMPARE(voices->currentIndex(), 1); }));
}

void OptionsTest::realSpeechVoicesAreListedChosenAndStored() {
  // The dialog asks the speech feature, which asks espeak-ng without
  // starting an engine.
  test::GuiFixture f;
  f.start();
  speech::SteadyPlaybackClock clock;
  gui::speech::SpeechSetup speechSetup;
  // The speech feature gets a sink that plays nothing, so no audio device is needed.
  speechSetup.makeSink = [&clock] { return std::make_unique<speech::NullSink>(clock); };
  gui::speech::SpeechController* speech =
      gui::installSpeech(f.window(), f.window().panes().bookshelf, f.window().panes().chapters, speechSetup);
  gui::OptionsSetup setup;
  // The dialog lists whatever the speech controller reports, which this test compares with
  // espeak-ng's own list.
  setup.voices = [speech] { return speech->installedVoices(); };
  OptionsDialog* dialog = gui::installOptions(f.window(), setup).dialog;
  auto* voices = dialog->findChild<QComboBox*>(QStringLiteral("voicecom"));

  const std::vector<speech::Voice> installed = speech::EspeakEngine::installedVoices();
  // More than two voices are needed because the test selects list position 2.
  QVERIFY2(installed.size() > 2, "espeak-ng with its voice data is needed (scripts/install-deps)");
  QVERIFY(!speech->session());
  test::ModalResponder responder;
  bool opened = false;
  responder.onDialog = [&](QWidget* modal) {
    // Only the options dialog, and only its first opening, runs the checks.
    if (modal != dialog || opened) return;
    opened = true;
    QCOMPARE(dialog->currentPage(), OptionsDialog::Speech);
    QCOMPARE(voices->count(), static_cast<int>(installed.size()));
    for (int i = 0; i < voices->count(); ++i)
      QCOMPARE(voices->itemText(i), QString::fromStdString(installed[static_cast<size_t>(i)].description));
    // The first entry is expected to be the cmn voice; the message shows the actual text on
    // failure.
    QVERIFY2(voices->itemText(0).contains(QStringLiteral("cmn")), qPrintable(voices->itemText(0)));
    // "刷新" fills the list anew and selects the first voice.
    voices->setCurrentIndex(2);
    voices->clear();
    dialog->findChild<QPushButton*>(QStringLiteral("voicereb"))->click();
    QCOMPARE(voices->count(), static_cast<int>(installed.size()));
    QCOMPARE(voices->currentIndex(), 0);
    shot(dialog, QStringLiteral("options-speech"));
    // Confirming with position 2 should store "2", checked after the dialog closes.
    voices->setCurrentIndex(2);
    dialog->confirmButton()->click();
  };
  // Binds the speech settings command so that triggering it opens the dialog on the Speech page.
  f.window().provide(gui::Command::speechSettings, dialog,
                     [dialog] { dialog->showset(OptionsDialog::Speech); });
  f.window().command(gui::Command::speechSettings)->trigger();
  responder.onDialog = nullptr;
  QVERIFY(opened);
  // Listing voices must not leave a speech session behind.
  QVERIFY(!speech->session());  // listing voices started no engine
  // Stored as the list position, which selects the same voice in the engine.
  QCOMPARE(f.window().settings().text(settings::voicechoise), std::string("2"));
}

void OptionsTest::proxyTestGoesThroughTheFieldsAsTyped() {
  const std::string program = test::findProgram("tinyproxy");
  if (program.empty()) QSKIP("tinyproxy is not installed (scripts/install-deps installs it)");
  test::HttpServer server;
  server.getBody("/page", "<html>marker-ok</html>");
  OptionsSetup t;
  // A port with no listener, taken by the proxy process.
  const int port = test::closedPort();
  // The proxy accepts only local clients and requires basic auth as reader with password s3cret.
  t.f.folder().write("tinyproxy.conf", "Port " + std::to_string(port) +
                                           "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 10\n"
                                           "LogLevel Critical\nBasicAuth reader s3cret\n");
  test::ProxyProcess proxy(program, {"-d", "-c", (t.f.folder().path() / "tinyproxy.conf").string()}, port);
  QVERIFY(proxy.ready());
  // install.ini points the proxy test at the local page and names the text its body must contain.
  t.f.folder().write("config/install.ini",
                     "[install]\nproxytesturl=" + server.url("/page") + "\nproxytestmarker=marker-ok\n");
  // The stored options say no proxy at all; the test uses the fields.
  QCOMPARE(t.s().text(settings::useproxy), std::string("0"));

  test::ModalResponder responder;
  QVERIFY(t.whileOpen(
      responder, [&] { t.dialog()->showset(OptionsDialog::Proxy); },
      [&](QWidget*) {
        t.control<QComboBox>("proxytype")->setCurrentIndex(1);
        t.control<QLineEdit>("proxyserver")->setText(QStringLiteral("127.0.0.1"));
        t.control<QLineEdit>("proxyport")->setText(QString::number(port));
        t.control<QLineEdit>("proxyuser")->setText(QStringLiteral("reader"));
        t.control<QLineEdit>("proxypass")->setText(QStringLiteral("s3cret"));
        // The first test uses matching credentials and succeeds; the second has a wrong password,
        // so the proxy refuses it and the test fails.
        t.dialog()->proxyTestButton()->click();
        t.control<QLineEdit>("proxypass")->setText(QStringLiteral("wrong"));
        t.dialog()->proxyTestButton()->click();
        // Testing neither closes nor disables the dialog.
        QVERIFY(t.dialog()->isVisible() && t.dialog()->isEnabled());
      }));
  QCOMPARE(responder.messages, (QStringList{QStringLiteral("测试成功！"), QStringLiteral("测试失败！")}));
  // One request only, because the proxy refused the second before passing it on to the page.
  QCOMPARE(server.requestCount(), size_t(1));                  // the refused test never reached the page
  // The dialog was closed without confirm, so the typed server was never stored.
  QCOMPARE(t.s().text(settings::proxyserver), std::string());  // nothing was stored
}

void OptionsTest::timerDialogRefusesZeroMinutesWithItsMessages() {
  OptionsSetup t;
  // The timer dialog comes from the timer driver that installOptions returned.
  gui::TimerDialog* d = t.features.timers->dialog();
  test::ModalResponder responder;
  struct Case {
    bool reminder;
    int reminderMinutes;
    bool shutdown;
    int shutdownMinutes;
    const char* message;  // empty: accepted
  };
  // Zero minutes are refused only when their box is ticked; in the second case the reminder is
  // valid, so only the shutdown message appears.
  const Case cases[] = {
      {true, 0, false, 0, "定时提示的间隔时间设置错误!"},
      {true, 5, true, 0, "关机时间设置错误!"},
      {false, 0, false, 0, ""},  // unticked timers need no minutes
      {true, 45, true, 2, ""},
  };
  for (const Case& c : cases) {
    // Cleared per case, so each case checks only its own messages.
    responder.messages.clear();
    bool stayed = false;
    QVERIFY(t.whileOpen(
        responder, [&] { t.w().command(gui::Command::timer)->trigger(); },
        [&](QWidget* modal) {
          QCOMPARE(modal, static_cast<QWidget*>(d));
          d->reminderBox()->setChecked(c.reminder);
          d->reminderMinutes()->setValue(c.reminderMinutes);
          d->shutdownBox()->setChecked(c.shutdown);
          d->shutdownMinutes()->setValue(c.shutdownMinutes);
          d->reminderText()->setText(QStringLiteral("歇一歇"));
          shot(d, QStringLiteral("timer"));
          d->confirmButton()->click();
          // Read right after confirm: a refused confirm leaves the dialog open, and whileOpen
          // closes it afterwards.
          stayed = d->isVisible();
        }));
    const bool accepted = std::string_view(c.message).empty();
    QCOMPARE(stayed, !accepted);
    QCOMPARE(responder.messages, accepted ? QStringList() : QStringList{QString::fromUtf8(c.message)});
  }
  // The last case, 45 and 2 minutes with both boxes ticked, is the one left stored.
  QCOMPARE(t.s().text(settings::tsuse), std::string("1"));
  QCOMPARE(t.s().text(settings::tstm), std::string("45"));
  QCOMPARE(t.s().text(settings::gjtm), std::string("2"));
  // Also written to the settings file, not only to the table.
  QVERIFY(t.settingsFile().find("tstm=45") != std::string::npos);
  QVERIFY(t.features.timers->timers().reminderOn());
  QVERIFY(t.features.timers->timers().shutdownOn());

  // "定时关机" is shown as it was last closed; "取消" stores nothing.
  QVERIFY(t.whileOpen(
      responder, [&] { t.w().command(gui::Command::timer)->trigger(); },
      [&](QWidget*) {
        // The dialog reopens as it was last confirmed.
        QVERIFY(d->shutdownBox()->isChecked());
        QCOMPARE(d->reminderMinutes()->value(), 45);
        d->reminderBox()->setChecked(false);
        d->cancelButton()->click();
      }));
  // Cancel kept the reminder on even though its box was unticked before cancelling.
  QCOMPARE(t.s().text(settings::tsuse), std::string("1"));
}

void OptionsTest::reminderAndShutdownCountdownFollowTheConfirmedDialog() {
  OptionsSetup t;
  gui::AppTimerDriver* timers = t.features.timers;
  gui::TimerDialog* d = timers->dialog();
  gui::CountdownWindow* countdown = timers->countdown();
  test::ModalResponder responder;
  // Neither timer is on before the dialog is confirmed.
  QVERIFY(!timers->timers().shutdownOn());  // never on after a start
  QVERIFY(t.whileOpen(
      responder, [&] { t.w().command(gui::Command::timer)->trigger(); },
      [&](QWidget*) {
        // Reminder due after 3 minutes, shutdown after 1 minute.
        d->reminderBox()->setChecked(true);
        d->reminderMinutes()->setValue(3);
        d->reminderText()->setText(QStringLiteral("看远处"));
        d->shutdownBox()->setChecked(true);
        d->shutdownMinutes()->setValue(1);
        d->confirmButton()->click();
      }));

  // One minute on: the countdown, counted down by its own ticks to 0, then
  // the system's own command; the window stays open until "Cancel".
  t.advance(std::chrono::seconds(60));
  QStringList seen;
  QVERIFY(t.whileOpen(
      responder, [&] { timers->tick(); },
      [&](QWidget* modal) {
        QCOMPARE(modal, static_cast<QWidget*>(countdown));
        seen << countdown->secondsLabel()->text();
        shot(countdown, QStringLiteral("countdown"));
        // From 15 seconds left, 14 more leave 1, and no command has run yet.
        t.advance(std::chrono::seconds(14));
        countdown->tick();
        seen << countdown->secondsLabel()->text();
        QVERIFY(t.commands.empty());
        // One more second reaches 0: the countdown asks the runner for the shutdown command but
        // stays visible.
        t.advance(std::chrono::seconds(1));
        countdown->tick();
        QVERIFY(countdown->shutdownAsked());
        QVERIFY(countdown->isVisible());
        countdown->cancelButton()->click();
      }));
  // The seconds appear between markup tags, so ">15<" and ">1<" match the number alone.
  QVERIFY(seen.value(0).contains(QStringLiteral(">15<")) && seen.value(1).contains(QStringLiteral(">1<")));
  QVERIFY(seen.value(0).startsWith(QStringLiteral("关机提示：计算机将于")));
  QCOMPARE(t.commands.size(), size_t(1));
  // Only the program name is checked; the runner recorded the command instead of running it.
  QCOMPARE(t.commands.front().front(), std::string("systemctl"));

  // The reminder came due at three minutes; the shutdown timer goes on.
  t.advance(std::chrono::seconds(105));
  responder.messages.clear();
  QVERIFY(t.whileOpen(
      responder, [&] { timers->tick(); },
      [&](QWidget* modal) {
        QCOMPARE(modal, static_cast<QWidget*>(countdown));
        countdown->cancelButton()->click();
      }));
  // The reminder shows its text in a message window.
  QCOMPARE(responder.messages, QStringList{QStringLiteral("看远处")});

  // Unticking both and confirming stops them at once.
  QVERIFY(t.whileOpen(
      responder, [&] { t.w().command(gui::Command::timer)->trigger(); },
      [&](QWidget*) {
        d->reminderBox()->setChecked(false);
        d->shutdownBox()->setChecked(false);
        d->confirmButton()->click();
      }));
  responder.messages.clear();
  // Two hours later, with both boxes unticked and confirmed, a tick shows nothing.
  t.advance(std::chrono::hours(2));
  timers->tick();
  QVERIFY(responder.messages.isEmpty());
  // The confirmed unticked reminder is stored as "0".
  QCOMPARE(t.s().text(settings::tsuse), std::string("0"));
}

TML_GUI_TEST_MAIN(OptionsTest)
#include "options_test.moc"
