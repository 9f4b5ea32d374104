// The audio sink of reading aloud: the default device through Qt Multimedia,
// or the clock-paced null sink when the machine has no audio output.
#include <QApplication>
#include <QTest>
#include <vector>

#include "speech/qt_audio_sink.h"
#include "support/gui_fixture.h"

namespace {

class SpeechSinkTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void playsWhatIsWrittenAndDropsTheRestOnStop() {
    tml::speech::SteadyPlaybackClock clock;
    auto sink = tml::gui::speech::makeAudioSink(clock);
    QVERIFY(sink->open({22050}));
    std::vector<std::int16_t> tone(2205);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i % 50) * 200 - 5000);
    sink->write(tone.data(), tone.size());
    QCOMPARE(sink->writtenFrames(), std::uint64_t(2205));
    QTRY_COMPARE_WITH_TIMEOUT(sink->playedFrames(), std::uint64_t(2205), 10000);

    sink->pause();
    sink->write(tone.data(), tone.size());
    QTest::qWait(50);
    QCOMPARE(sink->playedFrames(), std::uint64_t(2205));
    sink->stop();
    QCOMPARE(sink->writtenFrames(), sink->playedFrames());
    sink->resume();
    sink->write(tone.data(), tone.size());
    QTRY_COMPARE_WITH_TIMEOUT(sink->playedFrames(), sink->writtenFrames(), 10000);
  }
};

}  // namespace

TML_GUI_TEST_MAIN(SpeechSinkTest)
#include "speech_sink_test.moc"
