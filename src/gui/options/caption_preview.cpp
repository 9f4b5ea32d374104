#include "options/caption_preview.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tml::gui {

namespace {

// The gradient's line across rect for the page's six directions: left to
// right, right to left, top to bottom, bottom to top, centre to the sides,
// centre to top and bottom.
QLinearGradient shadeGradient(const QRectF& r, int type, const QColor& from, const QColor& to) {
  QLinearGradient g;
  switch (type) {
    case 1:
      g = QLinearGradient(r.topRight(), r.topLeft());
      break;
    case 2:
      g = QLinearGradient(r.topLeft(), r.bottomLeft());
      break;
    case 3:
      g = QLinearGradient(r.bottomLeft(), r.topLeft());
      break;
    case 4:
      g = QLinearGradient(r.topLeft(), r.topRight());
      g.setColorAt(0, to);
      g.setColorAt(0.5, from);
      g.setColorAt(1, to);
      return g;
    case 5:
      g = QLinearGradient(r.topLeft(), r.bottomLeft());
      g.setColorAt(0, to);
      g.setColorAt(0.5, from);
      g.setColorAt(1, to);
      return g;
    default:
      g = QLinearGradient(r.topLeft(), r.topRight());
  }
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  return g;
}

}  // namespace

CaptionPreview::CaptionPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("capdem"));
  setAccessibleName(text());
}

QFont CaptionPreview::captionFont() const {
  QFont f(m_look.font);
  f.setPointSize(qMax(1, m_look.size));
  f.setBold(m_look.bold);
  return f;
}

void CaptionPreview::setLook(const CaptionLook& look) {
  m_look = look;
  const QFontMetrics fm(captionFont());
  const QSize textSize(fm.horizontalAdvance(text()) + 8, fm.height() + 4);
  setFixedSize(m_look.vertical ? textSize.transposed() : textSize);
  update();
}

void CaptionPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (m_look.back) p.fillRect(rect(), m_look.backColour);
  if (m_look.vertical) {
    // Drawn turned by -90 degrees, reading from the bottom up.
    p.translate(0, height());
    p.rotate(-90);
  }
  const QFont font = captionFont();
  const QFontMetrics fm(font);
  const QRectF textRect(0, 0, m_look.vertical ? height() : width(), m_look.vertical ? width() : height());
  QPainterPath path;
  path.addText(4, 2 + fm.ascent(), font, text());
  if (m_look.shadow) p.fillPath(path.translated(2, 2), m_look.shadowColour);
  if (m_look.shade)
    p.fillPath(path, shadeGradient(textRect, m_look.shadeType, m_look.colour, m_look.shadeColour));
  else
    p.fillPath(path, m_look.colour);
}

}  // namespace tml::gui
