#include "skins/skin_chrome.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QSizeGrip>

#include "app/feature_shell.h"
#include "fs/app_paths.h"
#include "settings/settings_table.h"
#include "skins/chrome_colours.h"
#include "skins/window_options.h"

namespace tml::gui {

namespace {

using skins::DragMode;
using skins::GradientDirection;
using skins::PicturePlacement;

QColor toQColor(const skins::Rgb& c) { return QColor(c.r, c.g, c.b); }
QRect toQRect(const skins::Rect& r) { return QRect(r.left, r.top, r.width, r.height); }
skins::Rect fromQRect(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }

// The ten gradient directions as brushes over r.
QBrush gradientBrush(const QRectF& r, GradientDirection d, const QColor& from, const QColor& to) {
  const QPointF c = r.center();
  auto linear = [&](QPointF a, QPointF b, bool mirrored) {
    QLinearGradient g(a, b);
    g.setColorAt(0, from);
    if (mirrored) {
      g.setColorAt(0.5, to);
      g.setColorAt(1, from);
    } else {
      g.setColorAt(1, to);
    }
    return QBrush(g);
  };
  auto radial = [&](qreal radius) {
    QRadialGradient g(c, radius);
    g.setColorAt(0, to);
    g.setColorAt(1, from);
    return QBrush(g);
  };
  switch (d) {
    case GradientDirection::DiagonalUp:
      return linear(r.bottomLeft(), r.topRight(), false);
    case GradientDirection::DiagonalDown:
      return linear(r.topLeft(), r.bottomRight(), false);
    case GradientDirection::HorizontalEnd:
      return linear(r.topLeft(), r.topRight(), false);
    case GradientDirection::HorizontalCentre:
      return linear(r.topLeft(), r.topRight(), true);
    case GradientDirection::HorizontalBox:
      return linear(QPointF(c.x(), r.top()), r.topRight(), false);
    case GradientDirection::VerticalEnd:
      return linear(r.topLeft(), r.bottomLeft(), false);
    case GradientDirection::VerticalCentre:
      return linear(r.topLeft(), r.bottomLeft(), true);
    case GradientDirection::VerticalBox:
      return linear(QPointF(r.left(), c.y()), r.bottomLeft(), false);
    case GradientDirection::SquareBox:
      return radial(qMin(r.width(), r.height()) / 2);
    case GradientDirection::BigSquareBox:
      return radial(qMax(r.width(), r.height()) / 2);
  }
  return QBrush(from);
}

void drawPicture(QPainter& p, const QRect& r, const QPixmap& pm, PicturePlacement placement) {
  if (pm.isNull()) return;
  switch (placement) {
    case PicturePlacement::Centre:
      p.drawPixmap(r.left() + (r.width() - pm.width()) / 2, r.top() + (r.height() - pm.height()) / 2, pm);
      break;
    case PicturePlacement::Clip:
      p.drawPixmap(r.topLeft(), pm);
      break;
    case PicturePlacement::Fill: {
      // Covers the element, keeping the picture's proportions, from its top
      // left corner. Only the part that shows is scaled: a thin strip scaled
      // whole to cover a wide element would make an image of hundreds of
      // megabytes at every paint.
      const double scale = qMax(double(r.width()) / pm.width(), double(r.height()) / pm.height());
      const QRectF shown(0, 0, r.width() / scale, r.height() / scale);
      const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      p.drawPixmap(QRectF(r), pm, shown);
      p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
      break;
    }
    case PicturePlacement::Stretch:
      p.drawPixmap(r, pm);
      break;
    case PicturePlacement::Tile:
      p.drawTiledPixmap(r, pm);
      break;
  }
}

Qt::CursorShape cursorFor(DragMode mode) {
  switch (mode) {
    case DragMode::TopLeft:
    case DragMode::BottomRight:
      return Qt::SizeFDiagCursor;
    case DragMode::TopRight:
    case DragMode::BottomLeft:
      return Qt::SizeBDiagCursor;
    case DragMode::Left:
    case DragMode::Right:
      return Qt::SizeHorCursor;
    case DragMode::Top:
    case DragMode::Bottom:
      return Qt::SizeVerCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

SkinChrome::SkinChrome(FeatureShell& shell)
    : QWidget(shell.window()), m_shell(shell), m_window(shell.window()) {
  setObjectName(QStringLiteral("skinChrome"));
  setMouseTracking(true);
  // Changing the flags of a shown window hides it.
  const bool visible = m_window->isVisible();
  m_window->setWindowFlag(Qt::FramelessWindowHint, true);
  if (visible) m_window->show();
  setGeometry(m_window->rect());
  lower();
  screenArea = [this] {
    QScreen* s = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1280, 1024);
  };
  // One filter for the window's own events and for the release of a size
  // grip of the window (which ends a resize); the grip keeps its events to
  // itself, so only the application sees them.
  qApp->installEventFilter(this);
}

skins::ScreenArea SkinChrome::screen() const {
  const QRect r = screenArea();
  return {r.left(), r.top(), r.width(), r.height()};
}

QRect SkinChrome::frameRect() const {
  return toQRect(skins::frameInWindow(m_window->width(), m_window->height(), m_margins));
}

skins::Rect SkinChrome::frameOnScreen() const {
  const QRect f = frameRect().translated(m_window->pos());
  return fromQRect(f);
}

void SkinChrome::loadSkin(const QString& file) {
  // What the file holds up to a fault is applied; the rest is left out.
  const std::filesystem::path path = file.toStdString();
  const skins::SkinLoad load = skins::loadSkin(path);
  m_elements.clear();
  m_skinFile = file;
  if (load.skin.main) {
    m_margins = skins::skinMargins(load.skin);
    m_textColour = toQColor(load.skin.main->textColour);
    m_frameColour = toQColor(load.skin.main->frameColour);
  }
  if (const auto colours = skins::chromeColours(load.skin))
    m_shell.setChromeLook({toQColor(colours->text), toQColor(colours->frame), toQColor(colours->panel)});
  auto picture = [&path](const skins::PictureRange& range) {
    QPixmap pm;
    if (auto bytes = skins::readPicture(path, range))
      pm.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size()));
    return pm;
  };
  for (const skins::Background& b : load.skin.backgrounds) {
    Element e;
    e.mode = b.mode;
    e.geometry = b.geometry;
    e.gradient = true;
    e.start = toQColor(b.gradientStart);
    e.end = toQColor(b.gradientEnd);
    e.direction = b.direction;
    e.placement = b.placement;
    if (b.picture) e.picture = picture(*b.picture);
    m_elements.push_back(std::move(e));
  }
  for (const skins::Picture& pr : load.skin.pictures) {
    Element e;
    e.mode = pr.mode;
    e.geometry = pr.geometry;
    e.picture = picture(pr.picture);
    e.placement = pr.stretch ? PicturePlacement::Stretch : PicturePlacement::Clip;
    m_elements.push_back(std::move(e));
  }
}

void SkinChrome::applyMargins() {
  // The content lies 1 pixel inside the frame line.
  m_window->setContentsMargins(m_margins.left + 1, m_margins.top + 1, m_margins.right + 1,
                               m_margins.bottom + 1);
  relayout();
  m_window->setMinimumSize(skins::kMinFrameWidth + m_margins.left + m_margins.right,
                           skins::kMinFrameHeight + m_margins.top + m_margins.bottom);
}

void SkinChrome::relayout() {
  // The content takes its new place now: the window system reports a new
  // size of a shown window only later.
  if (QLayout* layout = m_window->layout()) {
    layout->invalidate();
    layout->activate();
  }
}

void SkinChrome::placeWindow(const skins::Rect& r) {
  m_window->setGeometry(toQRect(r));
  relayout();
  setGeometry(m_window->rect());
  update();
}

void SkinChrome::useskin(bool centre) {
  const bool wasVisible = m_window->isVisible();
  const skins::Rect frameBefore = frameOnScreen();
  // A window the system maximised (the start-up options) counts as maximised.
  const bool wasMaximised = m_maximised || m_window->isMaximized();
  if (m_window->isMaximized()) m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
  m_maximised = false;

  const std::string name = m_shell.settings().get(settings::defaultskin);
  const std::filesystem::path file = m_shell.paths().path("skins") / name;
  std::error_code ec;
  if (!name.empty() && std::filesystem::is_regular_file(file, ec)) {
    loadSkin(QString::fromStdString(file.string()));
    applyMargins();
    if (skinApplied) skinApplied();
  } else {
    applyMargins();
  }

  const skins::FrameSize size = skins::storedFrameSize(m_shell.settings());
  if (centre) {
    placeWindow(skins::centredWindow(size.width, size.height, m_margins, screen()));
  } else {
    placeWindow(
        skins::windowForFrame({frameBefore.left, frameBefore.top, size.width, size.height}, m_margins));
  }
  if (wasMaximised) setMaximised(true);
  if (wasVisible) m_window->show();
}

void SkinChrome::setMaximised(bool on) {
  m_maximised = on;
  placeWindow(on ? skins::maximisedWindow(m_margins, screen())
                 : skins::restoredWindow(m_shell.settings(), m_margins, screen()));
  QAction* button = m_shell.command(Command::maximize);
  button->setToolTip(on ? QStringLiteral("还原") : QStringLiteral("最大化"));
  skins::storeMaximised(m_shell.settings(), on);
}

void SkinChrome::maxbClick() { setMaximised(!m_maximised); }

DragMode SkinChrome::pressMode(QPoint pos) const {
  // Presses within the border of the frame line, on either side of it,
  // resize; anywhere else on the chrome they move the window.
  const QRect f = frameRect();
  const int b = skins::kResizeBorder;
  const DragMode edge = skins::frameHitMode({pos.x() - f.left() + b, pos.y() - f.top() + b},
                                            f.width() + 2 * b, f.height() + 2 * b);
  return edge == DragMode::None ? DragMode::Move : edge;
}

void SkinChrome::beginDrag(DragMode mode, QPoint globalCursor) {
  if (m_maximised || mode == DragMode::None) return;
  m_drag = mode;
  m_dragRect = frameOnScreen();
  m_grab = {globalCursor.x() - m_dragRect.left, globalCursor.y() - m_dragRect.top};
  grabMouse();
}

void SkinChrome::dragTo(QPoint globalCursor) {
  if (!dragging()) return;
  // Live: the window follows the rubber band at once.
  m_dragRect = skins::dragRect(m_dragRect, m_drag, {globalCursor.x(), globalCursor.y()}, m_grab);
  placeWindow(skins::windowForFrame(m_dragRect, m_margins));
}

void SkinChrome::endDrag() {
  if (!dragging()) return;
  releaseMouse();
  m_drag = DragMode::None;
  skins::storeFrame(m_shell.settings(), m_dragRect);
}

void SkinChrome::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  for (const Element& e : m_elements) {
    const auto placed = skins::placeElement(e.mode, e.geometry, w, h);
    if (!placed || placed->width == 0 || placed->height == 0) continue;
    const QRect r = toQRect(*placed);
    p.save();
    p.setClipRect(r);
    if (e.gradient) p.fillRect(r, gradientBrush(r, e.direction, e.start, e.end));
    drawPicture(p, r, e.picture, e.placement);
    p.restore();
  }
  // The content panel is opaque: elements that reach under it do not show.
  const QRect frame = frameRect();
  p.fillRect(frame.adjusted(1, 1, -1, -1), palette().window());
  p.setPen(m_frameColour);
  p.drawRect(frame.adjusted(0, 0, -1, -1));
}

void SkinChrome::updateCursor(QPoint pos) {
  if (dragging()) return;
  setCursor(m_maximised ? Qt::ArrowCursor : cursorFor(pressMode(pos)));
}

void SkinChrome::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  beginDrag(pressMode(event->position().toPoint()), event->globalPosition().toPoint());
}

void SkinChrome::mouseMoveEvent(QMouseEvent* event) {
  if (dragging())
    dragTo(event->globalPosition().toPoint());
  else
    updateCursor(event->position().toPoint());
}

void SkinChrome::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) endDrag();
}

void SkinChrome::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressMode(event->position().toPoint()) == DragMode::Move)
    maxbClick();
}

bool SkinChrome::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* grip = qobject_cast<QSizeGrip*>(watched);
    if (grip && grip->window() == m_window && !m_maximised)
      skins::storeFrame(m_shell.settings(), frameOnScreen());
  }
  if (watched != m_window) return false;
  switch (event->type()) {
    case QEvent::Resize:
      setGeometry(m_window->rect());
      break;
    case QEvent::MouseButtonPress: {
      // Presses that no part of the window took (the title row, the
      // toolbar's free space, the bottom bar) move the window.
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton && !m_maximised) {
        beginDrag(pressMode(me->position().toPoint()), me->globalPosition().toPoint());
        return true;
      }
      break;
    }
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton) {
        maxbClick();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace tml::gui
