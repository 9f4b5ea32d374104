/*
 * Draws the program's icons in code. Each draw function paints on a 16-unit canvas, and paint
 * renders it at 1× and 2× of the requested size into one QIcon. The public getters build their
 * icons once in function-local statics and return references, so every caller shares the same
 * QIcon objects.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <array>

namespace tml::gui {

namespace {

using Draw = void (*)(QPainter&);

// The painter is scaled by scale*size/16, so the drawing code always works in 16 units; for
// example size 32 at scale 2 gives a 64-pixel pixmap and a factor of 4. Both pixmaps go into one
// QIcon, which picks the better-fitting one when drawn.
QIcon paint(Draw draw, int size = 16) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pm(size * scale, size * scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale * size / 16.0, scale * size / 16.0);
    draw(p);
    // Painting is finished before the pixmap is handed to the icon.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

void drawShelf(QPainter& p) {
  p.setPen(QPen(QColor(0x6b, 0x44, 0x23), 1.2));
  p.setBrush(QColor(0xc8, 0x8a, 0x4e));
  // Half-unit offsets put thin outlines on pixel centres at scale 1, which keeps them sharp.
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
  p.setBrush(QColor(0x3d, 0x7e, 0xc9));
  p.drawRect(QRectF(3.5, 3.5, 2, 4));
  p.setBrush(QColor(0xd9, 0x4f, 0x3d));
  p.drawRect(QRectF(6.5, 4, 2, 3.5));
  p.setBrush(QColor(0x4c, 0xa4, 0x5a));
  p.drawRect(QRectF(9.5, 9, 3, 4));
}

void drawFolder(QPainter& p) {
  p.setPen(QPen(QColor(0xa8, 0x7a, 0x16), 1));
  p.setBrush(QColor(0xf4, 0xc4, 0x42));
  p.drawPolygon(QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
}

// Shared by the idle and updating book icons, which differ in cover colour and the updating icon's
// arrow; the outline is the cover colour darkened.
void drawBook(QPainter& p, QColor cover) {
  p.setPen(QPen(cover.darker(160), 1));
  p.setBrush(cover);
  p.drawRoundedRect(QRectF(3, 1.5, 10, 13), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5, 4, 6, 2));
}

void drawBookIdle(QPainter& p) { drawBook(p, QColor(0x3d, 0x7e, 0xc9)); }

void drawBookUpdating(QPainter& p) {
  drawBook(p, QColor(0x4c, 0xa4, 0x5a));
  p.setPen(QPen(QColor(0xd9, 0x4f, 0x3d), 1.6));
  p.drawLine(QPointF(8, 8), QPointF(8, 13));
  p.drawLine(QPointF(5.8, 10.8), QPointF(8, 13));
  p.drawLine(QPointF(10.2, 10.8), QPointF(8, 13));
}

// A read page gets a grey fill and a tick; an unread one gets a white fill and a filled circle at
// its lower right.
void drawPage(QPainter& p, bool read) {
  p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
  p.setBrush(read ? QColor(0xe6, 0xe6, 0xe6) : Qt::white);
  p.drawRect(QRectF(3.5, 1.5, 9, 13));
  p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1));
  for (double y : {5.0, 7.5, 10.0}) p.drawLine(QPointF(5, y), QPointF(11, y));
  if (!read) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd9, 0x4f, 0x3d));
    p.drawEllipse(QRectF(9, 9, 6, 6));
  } else {
    p.setPen(QPen(QColor(0x4c, 0xa4, 0x5a), 1.8));
    p.drawLine(QPointF(8, 11), QPointF(10, 13));
    p.drawLine(QPointF(10, 13), QPointF(14.5, 8));
  }
}

void drawUnread(QPainter& p) { drawPage(p, false); }
void drawRead(QPainter& p) { drawPage(p, true); }

void drawRankingRoot(QPainter& p) {
  p.setPen(QPen(QColor(0xa8, 0x7a, 0x16), 1));
  p.setBrush(QColor(0xf4, 0xc4, 0x42));
  p.drawPolygon(QPolygonF({{3, 2}, {13, 2}, {12, 7}, {8, 10}, {4, 7}}));
  p.drawRect(QRectF(7, 10, 2, 3));
  p.drawRect(QRectF(4.5, 13, 7, 1.8));
}

void drawRankingGroup(QPainter& p) {
  p.setPen(QPen(QColor(0x2f, 0x5d, 0x8a), 1));
  p.setBrush(QColor(0xdc, 0xe9, 0xf7));
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  p.setPen(QPen(QColor(0x2f, 0x5d, 0x8a), 1.4));
  for (double y : {5.0, 8.0, 11.0}) p.drawLine(QPointF(4, y), QPointF(12, y));
}

void drawRankingLink(QPainter& p, QColor colour) {
  p.setPen(QPen(colour.darker(150), 1));
  p.setBrush(colour);
  p.drawPolygon(QPolygonF({{4, 2}, {12, 2}, {12, 14}, {8, 10.5}, {4, 14}}));
}

void drawRankingLinkIdle(QPainter& p) { drawRankingLink(p, QColor(0x3d, 0x7e, 0xc9)); }
void drawRankingLinkSelected(QPainter& p) { drawRankingLink(p, QColor(0xd9, 0x4f, 0x3d)); }

void drawApp(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2f, 0x5d, 0x8a));
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  p.setBrush(QColor(0xf4, 0xc4, 0x42));
  p.drawPolygon(QPolygonF({{2.5, 9.5}, {13.5, 9.5}, {11, 13}, {5, 13}}));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7.4, 2.5, 1.2, 7));
  p.drawPolygon(QPolygonF({{8.6, 3}, {12.5, 8.5}, {8.6, 8.5}}));
}

// The 12-pixel bold text is set before drawing, under the painter's scale, so the mark grows with
// the icon.
void drawBadge(QPainter& p, QColor colour, const char* mark) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(12);
  p.setFont(f);
  p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(mark));
}

void drawNotice(QPainter& p) { drawBadge(p, QColor(0x2f, 0x7f, 0xd0), "i"); }
void drawQuestion(QPainter& p) { drawBadge(p, QColor(0x2f, 0x9f, 0x5a), "?"); }

}  // namespace

const QIcon& listIcon(ListIcon icon) {
  // The order must follow ListIcon, whose value indexes this array directly, and the size of 10
  // must cover every value.
  static const std::array<QIcon, 10> icons = {paint(drawShelf),           paint(drawFolder),
                                              paint(drawBookIdle),        paint(drawBookUpdating),
                                              paint(drawUnread),          paint(drawRead),
                                              paint(drawRankingRoot),     paint(drawRankingGroup),
                                              paint(drawRankingLinkIdle), paint(drawRankingLinkSelected)};
  return icons[static_cast<size_t>(icon)];
}

const QIcon& appIcon() {
  // The 16-unit icon gains one more pixmap from each of the 32- and 64-unit renderings, taken at
  // the last size each one reports.
  static const QIcon icon = [] {
    QIcon i = paint(drawApp, 16);
    for (const auto& pm : {paint(drawApp, 32), paint(drawApp, 64)})
      i.addPixmap(pm.pixmap(pm.availableSizes().last()));
    return i;
  }();
  return icon;
}

const QIcon& noticeIcon() {
  // Drawn at 32 units, so its pixmaps are 32 and 64 pixels.
  static const QIcon icon = paint(drawNotice, 32);
  return icon;
}

const QIcon& questionIcon() {
  static const QIcon icon = paint(drawQuestion, 32);
  return icon;
}

}  // namespace tml::gui
