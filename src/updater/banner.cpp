#include "banner.h"

#include <QDesktopServices>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "app/service_address.h"

namespace tml::updater {

Banner::Banner(QString address, QWidget* parent) : QWidget(parent), m_address(std::move(address)) {
  setMinimumHeight(72);
  if (app::isBrowsableAddress(m_address.toStdString())) setCursor(Qt::PointingHandCursor);
  setToolTip(m_address);
}

void Banner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, QColor(0x2b, 0x4c, 0x6f));
  sky.setColorAt(1, QColor(0x6f, 0x9c, 0xb8));
  p.fillRect(r, sky);

  // Water and a small boat with a sail, in the colours of the main program.
  QPainterPath water;
  water.moveTo(0, r.height() * 0.78);
  for (int x = 0; x <= r.width(); x += 24) water.quadTo(x + 6, r.height() * 0.74, x + 12, r.height() * 0.78);
  water.lineTo(r.width(), r.height());
  water.lineTo(0, r.height());
  p.fillPath(water, QColor(0x1d, 0x36, 0x52));
  const qreal bx = r.width() - 90;
  const qreal by = r.height() * 0.74;
  QPolygonF hull({{bx, by}, {bx + 56, by}, {bx + 46, by + 9}, {bx + 8, by + 9}});
  p.setBrush(QColor(0x8b, 0x5a, 0x2b));
  p.setPen(Qt::NoPen);
  p.drawPolygon(hull);
  QPolygonF sail({{bx + 26, by - 2}, {bx + 26, by - 40}, {bx + 50, by - 4}});
  p.setBrush(QColor(0xf2, 0xe8, 0xd5));
  p.drawPolygon(sail);

  QFont title = font();
  title.setPointSize(20);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(r.adjusted(16, 0, 0, -8), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("墨舟阁"));
}

void Banner::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && app::isBrowsableAddress(m_address.toStdString())) {
    QDesktopServices::openUrl(QUrl(m_address));
  }
}

}  // namespace tml::updater
