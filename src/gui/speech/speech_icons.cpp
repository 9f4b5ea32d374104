#include "speech/speech_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace tml::gui::speech {

using tml::speech::SpeechState;

namespace {

// A round badge in the state's colour with the start triangle or the pause
// bars on it.
QIcon badge(const QColor& colour, bool pauseBars) {
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(140), size / 16.0));
    p.setBrush(colour);
    p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double s = size;
    if (pauseBars) {
      p.drawRect(QRectF(s * 0.30, s * 0.27, s * 0.14, s * 0.46));
      p.drawRect(QRectF(s * 0.56, s * 0.27, s * 0.14, s * 0.46));
    } else {
      QPainterPath tri;
      tri.moveTo(s * 0.38, s * 0.26);
      tri.lineTo(s * 0.74, s * 0.50);
      tri.lineTo(s * 0.38, s * 0.74);
      tri.closeSubpath();
      p.drawPath(tri);
    }
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace

const QIcon& playPauseIcon(SpeechState state) {
  static const QIcon play = QApplication::style()->standardIcon(QStyle::SP_MediaPlay);
  static const QIcon pause = QApplication::style()->standardIcon(QStyle::SP_MediaPause);
  return state == SpeechState::Speak ? pause : play;
}

const QIcon& captionStateIcon(SpeechState state) {
  static const QIcon stopped = badge(QColor(0x90, 0x90, 0x90), false);
  static const QIcon speaking = badge(QColor(0x2e, 0x9d, 0x4f), true);
  static const QIcon paused = badge(QColor(0xe0, 0x8a, 0x1e), false);
  switch (state) {
    case SpeechState::Speak:
      return speaking;
    case SpeechState::Pause:
      return paused;
    case SpeechState::Stop:
      break;
  }
  return stopped;
}

}  // namespace tml::gui::speech
