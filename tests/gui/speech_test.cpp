// Reading aloud in the main window: the real espeak-ng engine plays into the
// clock-paced null sink (run faster than real time), and the tests drive the
// bottom bar's commands, the menus, the hot keys and the caption window.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <vector>

#include "library/bookshelf_controller.h"
#include "library/bookshelf_view.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_view.h"
#include "reader/chapter_reader.h"
#include "reader/reader_install.h"
#include "settings/settings_table.h"
#include "speech/caption_window.h"
#include "speech/null_sink.h"
#include "speech/speech_icons.h"
#include "speech/speech_install.h"
#include "support/gui_fixture.h"
#include "text/codec.h"

namespace {

using namespace tml;
using gui::Command;
using gui::speech::CaptionWindow;
using speech::SpeechState;

// A sentence espeak-ng takes a few seconds to say.
const std::string kSentence = "今天天气很好，我们一起去公园散步，看看湖里的小船。";

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s + "\r\n";
  return out;
}

// A shelf with one book of three chapters whose texts are on disk, the reader
// and reading aloud installed.
struct Reading {
  test::GuiFixture f;
  library::Id book = 0;
  std::vector<library::Id> chapters;
  speech::SteadyPlaybackClock clock{8};
  gui::ReaderFeatures reader;
  gui::speech::SpeechController* speech = nullptr;

  explicit Reading(const std::vector<std::string>& texts) {
    const library::Id cat = f.category("玄幻");
    book = f.book(cat, "测试之书");
    const char* names[] = {"第一章", "第二章", "第三章"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
      chapters.push_back(f.chapter(book, names[i]));
      f.folder().write("book/" + std::to_string(book) + "/" + std::to_string(chapters.back()) + ".txt",
                       text::utf8ToGbk(texts[i]));
    }
    gui::MainWindow& w = f.start();
    reader = gui::installReader(w, w.panes());
    gui::speech::SpeechSetup setup;
    setup.makeSink = [this] { return std::make_unique<speech::NullSink>(clock); };
    speech = gui::installSpeech(w, w.panes().bookshelf, w.panes().chapters, setup);
  }

  gui::MainWindow& w() { return f.window(); }
  QAction* cmd(Command c) { return w().command(c); }
  CaptionWindow* caption() { return speech->caption(); }
  QString status() { return w().speechStatusLabel()->text(); }
  SpeechState state() { return speech->state(); }
  bool starting() { return speech->session() && speech->session()->starting(); }
  void selectBook() { w().panes().bookshelf->view()->selectNode(w().panes().bookshelf->getbn(book)); }
  void openAndSelect(int row) {
    reader.reader->viewbook(book);
    w().panes().chapters->mululv()->selectOnly(row);
  }
  template <typename T>
  std::string stored(settings::SettingValue<T> entry) {
    settings::SettingsTable reread(f.folder().path() / "config/set.ini", {});
    reread.getset();
    return reread.text(entry);
  }
};

// Both bars show the same state: the main bar's commands and the caption's
// buttons, which follow them.
void checkBars(Reading& r, SpeechState state, bool chapterButtons) {
  const bool stopEnabled = state != SpeechState::Stop;
  QVERIFY(r.cmd(Command::speechPlayPause)->isEnabled());
  QCOMPARE(r.cmd(Command::speechPlayPause)->icon().cacheKey(), gui::speech::playPauseIcon(state).cacheKey());
  QCOMPARE(r.cmd(Command::speechStop)->isEnabled(), stopEnabled);
  QCOMPARE(r.cmd(Command::speechPrev)->isEnabled(), chapterButtons);
  QCOMPARE(r.cmd(Command::speechNext)->isEnabled(), chapterButtons);
  CaptionWindow* c = r.caption();
  QVERIFY(c->button(CaptionWindow::PlayPause)->isEnabled());
  QCOMPARE(c->button(CaptionWindow::PlayPause)->icon().cacheKey(),
           gui::speech::captionStateIcon(state).cacheKey());
  QCOMPARE(c->button(CaptionWindow::Stop)->isEnabled(), stopEnabled);
  QCOMPARE(c->button(CaptionWindow::Prev)->isEnabled(), chapterButtons);
  QCOMPARE(c->button(CaptionWindow::Next)->isEnabled(), chapterButtons);
}

class SpeechTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aBookIsReadToItsEndChapterAfterChapter();
  void stopPauseBossKeyAndNewRequests();
  void withoutAChapterAndFromALocalFile();
  void captionToggleLockAndVolume();
  void captionGeometry();
  void screenshots();
};

void SpeechTest::aBookIsReadToItsEndChapterAfterChapter() {
  Reading r({kSentence, kSentence});
  // At start only the buttons that start reading work.
  for (Command c : {Command::speechPlayPause, Command::speechStop, Command::speechPrev, Command::speechNext})
    QVERIFY(!r.cmd(c)->isEnabled());
  for (Command c : {Command::speechLocalFile, Command::captionToggle, Command::captionLock})
    QVERIFY(r.cmd(c)->isEnabled());
  QVERIFY(!r.caption()->button(CaptionWindow::PlayPause)->isEnabled());
  QVERIFY(r.caption()->isVisible());

  r.w().settings().setText(settings::autonext, "1");
  r.w().settings().setText(settings::voiceread, "1");
  r.selectBook();
  r.cmd(Command::readAloudFirst)->trigger();
  QCOMPARE(r.state(), SpeechState::Speak);
  QCOMPARE(r.status(), QStringLiteral("《测试之书》第一章"));
  checkBars(r, SpeechState::Speak, true);
  // The caption follows the words heard.
  QTRY_VERIFY_WITH_TIMEOUT(!r.caption()->lineText().isEmpty(), 20000);
  QVERIFY(kSentence.find(r.caption()->lineText().toStdString()) != std::string::npos);

  // The first chapter ends by itself, so the second follows; after the last
  // one reading stops.
  QTRY_COMPARE_WITH_TIMEOUT(r.status(), QStringLiteral("《测试之书》第二章"), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(r.state() == SpeechState::Stop && !r.starting(), 30000);
  QCOMPARE(r.status(), QStringLiteral("《测试之书》第二章"));
  checkBars(r, SpeechState::Stop, true);
  QVERIFY(r.caption()->lineText().isEmpty());
  for (library::Id c : r.chapters) QCOMPARE(r.f.db().readState(r.book, c).value(), 1);
}

void SpeechTest::stopPauseBossKeyAndNewRequests() {
  const std::string longText = repeat(kSentence, 30);
  Reading r({longText, longText, longText});
  r.w().settings().setText(settings::autonext, "1");
  r.openAndSelect(0);
  r.cmd(Command::speakChapter)->trigger();
  QCOMPARE(r.status(), QStringLiteral("《测试之书》第一章"));
  QTRY_VERIFY_WITH_TIMEOUT(!r.starting(), 5000);

  r.cmd(Command::speechPlayPause)->trigger();
  QCOMPARE(r.state(), SpeechState::Pause);
  checkBars(r, SpeechState::Pause, true);
  r.cmd(Command::speechPlayPause)->trigger();
  QCOMPARE(r.state(), SpeechState::Speak);

  // The boss key pauses reading when bossstop is "1"; showing the program
  // again does not resume it.
  r.w().settings().setText(settings::bossstop, "1");
  r.w().hotKeyActivated(3);
  QCOMPARE(r.state(), SpeechState::Pause);
  QVERIFY(!r.caption()->isVisible());
  r.w().hotKeyActivated(3);
  QCOMPARE(r.state(), SpeechState::Pause);
  QVERIFY(r.caption()->isVisible());

  // Stopping (here from pause) never leads to the next chapter.
  r.caption()->button(CaptionWindow::Stop)->click();
  QCOMPARE(r.state(), SpeechState::Stop);
  checkBars(r, SpeechState::Stop, true);
  QTest::qWait(1000);
  QCOMPARE(r.state(), SpeechState::Stop);
  QCOMPARE(r.status(), QStringLiteral("《测试之书》第一章"));

  // Start after stop reads the same chapter again; "next" while speaking
  // replaces it and the state stays "speak" once the old text's end arrives.
  r.cmd(Command::speechPlayPause)->trigger();
  QCOMPARE(r.state(), SpeechState::Speak);
  QCOMPARE(r.status(), QStringLiteral("《测试之书》第一章"));
  QTRY_VERIFY_WITH_TIMEOUT(!r.starting(), 5000);
  r.cmd(Command::speechNext)->trigger();
  QCOMPARE(r.status(), QStringLiteral("《测试之书》第二章"));
  QTRY_VERIFY_WITH_TIMEOUT(!r.starting(), 5000);
  QTest::qWait(300);
  QCOMPARE(r.state(), SpeechState::Speak);
  QCOMPARE(r.status(), QStringLiteral("《测试之书》第二章"));
  checkBars(r, SpeechState::Speak, true);
  r.cmd(Command::speechPrev)->trigger();
  QCOMPARE(r.status(), QStringLiteral("《测试之书》第一章"));
  r.cmd(Command::speechStop)->trigger();
  QCOMPARE(r.state(), SpeechState::Stop);
}

void SpeechTest::withoutAChapterAndFromALocalFile() {
  Reading r({kSentence});
  test::ModalResponder responder;
  // No book open: nothing is selected in its chapter list.
  r.cmd(Command::speakChapter)->trigger();
  r.cmd(Command::readAloud)->trigger();
  QCOMPARE(responder.messages,
           QStringList({QStringLiteral("当前没有选中任何章节!"), QStringLiteral("当前没有选中任何章节!")}));

  r.f.folder().write("故事.txt", text::utf8ToGbk(repeat(kSentence, 20)));
  const QString file = QString::fromStdString((r.f.folder().path() / "故事.txt").string());
  QString filter;
  responder.onDialog = [&](QWidget* d) {
    auto* dialog = qobject_cast<QFileDialog*>(d);
    QVERIFY(dialog);
    filter = dialog->nameFilters().join(QLatin1Char(';'));
    dialog->selectFile(file);
    static_cast<QDialog*>(dialog)->accept();
  };
  r.cmd(Command::speechLocalFile)->trigger();
  QCOMPARE(filter, QStringLiteral("TXT文件(*.txt)"));
  QCOMPARE(r.state(), SpeechState::Speak);
  QCOMPARE(r.status(), QStringLiteral("故事.txt"));
  checkBars(r, SpeechState::Speak, false);
  r.cmd(Command::speechStop)->trigger();
  // A local file is not read again by the start button.
  r.cmd(Command::speechPlayPause)->trigger();
  QCOMPARE(r.state(), SpeechState::Stop);
  checkBars(r, SpeechState::Stop, false);
  QCOMPARE(r.status(), QStringLiteral("故事.txt"));
}

void SpeechTest::captionToggleLockAndVolume() {
  Reading r({kSentence});
  CaptionWindow* c = r.caption();
  // The caption hot key toggles the caption, also while the program is hidden.
  r.w().hide();
  r.w().hotKeyActivated(2);
  QVERIFY(!c->isVisible());
  QCOMPARE(r.stored(settings::showcaption), std::string("0"));
  r.w().hotKeyActivated(2);
  QVERIFY(c->isVisible());
  QCOMPARE(r.stored(settings::showcaption), std::string("1"));
  r.w().show();

  // Locked, the toolbar never comes up; the main bar's button shows the lock.
  QAction* lock = r.cmd(Command::captionLock);
  lock->trigger();
  QVERIFY(lock->isChecked());
  QCOMPARE(r.stored(settings::lockcap), std::string("1"));
  c->hoverStarted();
  QVERIFY(!c->toolbarShown());
  lock->trigger();
  QVERIFY(!lock->isChecked());
  QCOMPARE(r.stored(settings::lockcap), std::string("0"));
  c->hoverStarted();
  QVERIFY(c->toolbarShown());
  // The caption's lock button locks and hides the toolbar.
  c->button(CaptionWindow::Lock)->click();
  QVERIFY(!c->toolbarShown());
  QVERIFY(lock->isChecked());
  QCOMPARE(r.stored(settings::lockcap), std::string("1"));
  // The caption's close button hides it like the main bar's button.
  c->button(CaptionWindow::Close)->click();
  QVERIFY(!c->isVisible());
  QCOMPARE(r.stored(settings::showcaption), std::string("0"));

  QSlider* volume = r.w().volumeSlider();
  QVERIFY(volume->isHidden());
  r.cmd(Command::volumeToggle)->trigger();
  QVERIFY(!volume->isHidden());
  volume->setValue(37);
  QCOMPARE(r.stored(settings::voicevolume), std::string("37"));
  r.cmd(Command::volumeToggle)->trigger();
  QVERIFY(volume->isHidden());
}

void SpeechTest::captionGeometry() {
  Reading r({kSentence});
  CaptionWindow* c = r.caption();
  QVERIFY(c->windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool));
  QVERIFY(c->parentWidget() == nullptr);

  // Too narrow a width gives the minimum; it is stored only when the shown
  // window is resized.
  settings::SettingsTable& s = r.w().settings();
  s.setText(settings::captionwidth, "200");
  s.setText(settings::captionleft, "50");
  s.setText(settings::captiontop, "300");
  s.writeset();
  c->setcaption();
  QCOMPARE(c->width(), 300);
  QCOMPARE(c->pos() + c->textPanel().topLeft(), QPoint(50, 300));
  QCOMPARE(r.stored(settings::captionwidth), std::string("200"));
  c->resize(500, c->height());
  QCOMPARE(r.stored(settings::captionwidth), std::string("500"));
  c->resize(120, c->height());
  QCOMPARE(c->width(), 300);
  QCOMPARE(r.stored(settings::captionwidth), std::string("300"));

  // A bigger font holds fewer characters a line.
  const int wide = c->storeWidth();
  s.setText(settings::captionsize, "60");
  c->setcaption();
  QVERIFY(c->storeWidth() < wide);

  // Dragging by the toolbar past an edge stops with the text at that edge;
  // near the top the toolbar goes below the text, near the bottom above it.
  const QSize screen = c->screen()->geometry().size();
  auto drag = [&](QPoint to) {
    c->hoverStarted();
    QWidget* bar = c->toolbarPanel();
    QVERIFY(bar->isVisible());
    const QPoint from = bar->mapToGlobal(QPoint(3, 3));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
  };
  drag(QPoint(-400, -400));
  QCOMPARE(c->pos() + c->textPanel().topLeft(), QPoint(0, 0));
  QCOMPARE(c->toolbarPlace(), speech::ToolbarPlace::Below);
  QCOMPARE(r.stored(settings::captionleft), std::string("0"));
  QCOMPARE(r.stored(settings::captiontop), std::string("0"));
  drag(QPoint(screen.width() + 400, screen.height() + 400));
  const QRect text = c->textPanel().translated(c->pos());
  QCOMPARE(text.right() + 1, screen.width());
  QCOMPARE(text.bottom() + 1, screen.height());
  QCOMPARE(c->toolbarPlace(), speech::ToolbarPlace::Above);
  QCOMPARE(r.stored(settings::captionleft), std::to_string(text.left()));
  QCOMPARE(r.stored(settings::captiontop), std::to_string(text.top()));
  // Set up at the top of the screen, the toolbar starts below the text;
  // setting up also ends a hover.
  c->hoverStarted();
  s.setText(settings::captiontop, "0");
  c->setcaption();
  QVERIFY(!c->toolbarShown());
  QCOMPARE(c->toolbarPlace(), speech::ToolbarPlace::Below);
  QCOMPARE(c->y() + c->textPanel().top(), 0);

  // The line shown is the wrapped piece of the text that holds the word.
  const QString sentence = QString::fromStdString(kSentence);
  c->setText(repeat(kSentence, 4));
  c->showWordAt(0);
  const QString first = c->lineText();
  QVERIFY(!first.isEmpty() && first.size() < sentence.size());
  QVERIFY(sentence.startsWith(first));
  c->showWordAt(static_cast<std::size_t>(first.size()));
  QVERIFY(c->lineText() != first);
  QVERIFY(sentence.mid(first.size()).startsWith(c->lineText()));
}

// Pictures to look at, written only when TOMELOFT_SHOTS names a folder.
void SpeechTest::screenshots() {
  const QString dir = qEnvironmentVariable("TOMELOFT_SHOTS");
  if (dir.isEmpty()) QSKIP("TOMELOFT_SHOTS is not set");
  Reading r({repeat(kSentence, 30)});
  r.w().resize(900, 640);
  r.openAndSelect(0);
  r.cmd(Command::speakChapter)->trigger();
  r.cmd(Command::volumeToggle)->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!r.caption()->lineText().isEmpty(), 20000);
  const QPixmap window = r.w().grab();
  window.copy(0, window.height() - 48, window.width(), 48).save(dir + QStringLiteral("/h3-bottom-bar.png"));
  r.cmd(Command::speechStop)->trigger();

  CaptionWindow* c = r.caption();
  settings::SettingsTable& s = r.w().settings();
  auto shoot = [&](const QString& name, bool decorated, bool toolbar) {
    s.set(settings::showshadow, decorated);
    s.set(settings::showshade, decorated);
    s.setText(settings::captionwidth, "700");
    c->setcaption();
    c->setText(kSentence);
    c->showWordAt(3);
    if (toolbar) c->hoverStarted();
    QPixmap desk(c->size());
    desk.fill(QColor(0x3a, 0x6e, 0xa5));
    // The window paints only where its mask lets the mouse in; render puts
    // that part's top-left corner at the offset given.
    c->render(&desk, c->mask().boundingRect().topLeft(), QRegion(), QWidget::DrawChildren);
    desk.save(dir + QStringLiteral("/h3-caption-") + name + QStringLiteral(".png"));
  };
  shoot(QStringLiteral("decorated"), true, false);
  shoot(QStringLiteral("plain"), false, false);
  shoot(QStringLiteral("toolbar"), true, true);

  // What the X server shows over another window, without a compositor.
  QWidget desk;
  desk.setStyleSheet(QStringLiteral("background: #3a6ea5"));
  desk.setGeometry(c->screen()->geometry());
  desk.show();
  s.setText(settings::captionwidth, "700");
  c->setcaption();
  c->setText(kSentence);
  c->showWordAt(3);
  c->raise();
  QTest::qWait(300);
  c->screen()
      ->grabWindow(0, c->x(), c->y(), c->width(), c->height())
      .save(dir + QStringLiteral("/h3-caption-screen.png"));
}

}  // namespace

TML_GUI_TEST_MAIN(SpeechTest)
#include "speech_test.moc"
