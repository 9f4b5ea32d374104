#include "speech/caption_window.h"

#include <QBitmap>
#include <QCursor>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "app/feature_shell.h"
#include "reader/colour.h"
#include "settings/settings_table.h"
#include "speech/caption_layout.h"
#include "speech/speech_icons.h"
#include "speech/speech_text.h"

namespace tml::gui::speech {

using tml::speech::ToolbarPlace;
namespace core = tml::speech;

namespace {

// The toolbar's panel: a gradient from white to sky blue.
class ToolbarPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0x87, 0xce, 0xeb));
    p.fillRect(rect(), g);
  }
};

QColor colour(const settings::SettingsTable& s, settings::SettingValue<std::string> entry) {
  const reader::Colour c = reader::HtmlToColor(s.get(entry));
  return QColor(reader::redOf(c), reader::greenOf(c), reader::blueOf(c));
}

core::CaptionRect captionRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

constexpr int kShadowOffset = 2;
constexpr int kTextPadding = 4;

}  // namespace

CaptionWindow::CaptionWindow(FeatureShell& shell)
    // No parent: the caption stays when the main window hides, and a tool
    // window gets no taskbar entry.
    : QWidget(nullptr,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus),
      m_settings(shell.settings()) {
  setObjectName(QStringLiteral("capform"));
  setWindowTitle(QStringLiteral("朗读字幕"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setMouseTracking(true);
  setMinimumWidth(core::kCaptionMinWidth);
  buildToolbar();
  m_hideTimer = new QTimer(this);
  m_hideTimer->setInterval(200);
  connect(m_hideTimer, &QTimer::timeout, this, &CaptionWindow::hideTick);
  m_font = font();
}

CaptionWindow::~CaptionWindow() = default;

void CaptionWindow::buildToolbar() {
  m_capb = new ToolbarPanel(this);
  m_capb->setObjectName(QStringLiteral("capb"));
  m_capb->setFixedHeight(core::kCaptionToolbarPanelHeight);
  m_capb->hide();
  m_capb->installEventFilter(this);
  m_toolbar = new QWidget(m_capb);
  m_toolbar->setObjectName(QStringLiteral("captoolbar"));
  m_toolbar->setFixedSize(core::kCaptionToolbarWidth, core::kCaptionToolbarHeight);
  m_toolbar->installEventFilter(this);
  auto* layout = new QHBoxLayout(m_toolbar);
  layout->setContentsMargins(3, 0, 3, 0);
  layout->setSpacing(0);
  const char* hints[] = {"开始/暂停",    "停止",     "上一章",   "下一章",
                         "朗读本地文件", "关闭字幕", "字幕配置", "锁定朗读字幕，可在配置中解除锁定"};
  QStyle* st = style();
  const QIcon icons[] = {
      captionStateIcon(core::SpeechState::Stop),           st->standardIcon(QStyle::SP_MediaStop),
      st->standardIcon(QStyle::SP_MediaSeekBackward),      st->standardIcon(QStyle::SP_MediaSeekForward),
      st->standardIcon(QStyle::SP_DialogOpenButton),       st->standardIcon(QStyle::SP_TitleBarCloseButton),
      st->standardIcon(QStyle::SP_FileDialogDetailedView), st->standardIcon(QStyle::SP_DialogApplyButton)};
  for (int i = 0; i < ButtonCount; ++i) {
    auto* b = new QToolButton(m_toolbar);
    b->setObjectName(QStringLiteral("capbutton%1").arg(i));
    b->setToolTip(QString::fromUtf8(hints[i]));
    b->setIcon(icons[i]);
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(23, 23);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
    m_buttons[static_cast<size_t>(i)] = b;
  }
  connect(m_buttons[Lock], &QToolButton::clicked, this, [this] {
    m_capb->hide();
    updateMask();
    Q_EMIT lockRequested();
  });
}

void CaptionWindow::setcaption() {
  const settings::SettingsTable& s = m_settings;
  m_setUp = false;
  endHover();
  hide();
  if (auto w = s.number(settings::captionwidth)) resize(core::captionWidth(*w), height());

  QFont f(QString::fromStdString(s.get(settings::captionfont)));
  if (auto size = s.number(settings::captionsize); size && *size > 0)
    f.setPointSize(*size);
  else
    f.setPointSize(m_font.pointSize() > 0 ? m_font.pointSize() : 30);
  f.setBold(s.get(settings::captionbold));
  m_font = f;
  m_background = s.get(settings::captionback);
  m_backColor = colour(s, settings::backcolor);
  m_textColor = colour(s, settings::captioncolor);
  m_shadow = s.get(settings::showshadow);
  m_shadowColor = colour(s, settings::shadowcolor);
  m_shade = s.get(settings::showshade);
  m_shadeColor = colour(s, settings::shadecolor);
  if (auto t = s.number(settings::shadetype); t && *t >= 0 && *t <= 5) m_shadeType = *t;

  auto left = s.number(settings::captionleft);
  auto top = s.number(settings::captiontop);
  // A caption at the top of the screen keeps its toolbar below the text, where
  // it can be reached, as a drag to the top would put it.
  const int textTop = top ? *top : y() + textPanel().top();
  m_place = textTop - core::kCaptionToolbarPanelHeight <= 0 ? ToolbarPlace::Below : ToolbarPlace::Above;
  // The height follows the content: the toolbar's room and one line of text.
  setFixedHeight(core::kCaptionToolbarPanelHeight + textPanelHeight());
  placeParts();
  changecaplen();
  const QRect tp = textPanel();
  move(left ? *left - tp.left() : x(), top ? *top - tp.top() : y());
  if (s.get(settings::showcaption)) show();
  updateMask();
  update();
  m_setUp = true;
}

int CaptionWindow::textPanelHeight() const {
  return static_cast<int>(QFontMetricsF(m_font).height()) + 2 * kTextPadding + (m_shadow ? kShadowOffset : 0);
}

QRect CaptionWindow::textPanel() const {
  const int h = textPanelHeight();
  const int top = m_place == ToolbarPlace::Above ? core::kCaptionToolbarPanelHeight : 0;
  return QRect(0, top, width(), h);
}

bool CaptionWindow::toolbarShown() const { return m_capb->isVisible(); }

void CaptionWindow::placeParts() {
  const QRect tp = textPanel();
  const int barTop = m_place == ToolbarPlace::Above ? 0 : tp.bottom() + 1;
  m_capb->setGeometry(0, barTop, width(), core::kCaptionToolbarPanelHeight);
  m_toolbar->move(core::captionToolbarLeft(width()), core::kCaptionToolbarTop);
}

void CaptionWindow::changecaplen() {
  const QFontMetricsF fm(m_font);
  const int shadow = m_shadow ? kShadowOffset : 0;
  const int k = core::changecaplen(
      [&](std::string_view s) {
        return fm.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))) + shadow;
      },
      textPanel().width());
  m_storeWidth = core::captionStoreWidthFor(k);
}

void CaptionWindow::setText(const std::string& utf8) {
  m_text = utf8;
  m_linesWidth = -1;
}

void CaptionWindow::showWordAt(std::size_t charPos) {
  // The text is wrapped once per text and width, not for every word: a long
  // local file would otherwise be wrapped again several times a second.
  if (m_linesWidth != m_storeWidth) {
    m_lines = core::wrapCaption(m_text, m_storeWidth);
    m_linesWidth = m_storeWidth;
  }
  const core::CaptionLine* found = core::captionLineIn(m_lines, core::getlenxx(m_text, charPos));
  const QString line = found ? QString::fromStdString(found->text) : QString();
  if (line == m_line) return;
  m_line = line;
  updateMask();
  update();
}

void CaptionWindow::clearLine() {
  if (m_line.isEmpty()) return;
  m_line.clear();
  updateMask();
  update();
}

void CaptionWindow::setSpeechState(core::SpeechState state) {
  m_buttons[PlayPause]->setIcon(captionStateIcon(state));
}

void CaptionWindow::updateMask() {
  // Only what is painted takes the mouse and covers the desktop, so clicks
  // between the glyphs go to the window below; while the mouse is over the
  // caption the whole window does, so its edges and toolbar can be reached.
  QRegion region;
  if (m_hovering) {
    region = QRegion(rect());
  } else if (m_background) {
    region = QRegion(textPanel());
  } else if (!m_line.isEmpty()) {
    QImage painted(size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    QPainter p(&painted);
    paintCaption(p);
    p.end();
    region = QRegion(QBitmap::fromImage(painted.createAlphaMask(Qt::MonoOnly | Qt::ThresholdAlphaDither)));
  }
  if (!m_hovering && m_capb->isVisible()) region += m_capb->geometry();
  // An empty mask would mean no mask at all.
  if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
  setMask(region);
}

void CaptionWindow::paintEvent(QPaintEvent*) {
  if (m_hovering) return;
  QPainter p(this);
  paintCaption(p);
}

void CaptionWindow::paintCaption(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing);
  const QRect tp = textPanel();
  if (m_background) p.fillRect(tp, m_backColor);
  if (m_line.isEmpty()) return;
  const QFontMetricsF fm(m_font);
  const double w = fm.horizontalAdvance(m_line);
  const QPointF origin(tp.left() + (tp.width() - w) / 2,
                       tp.top() + (tp.height() - fm.height()) / 2 + fm.ascent());
  QPainterPath path;
  path.addText(origin, m_font, m_line);
  if (m_shadow) p.fillPath(path.translated(kShadowOffset, kShadowOffset), m_shadowColor);
  if (!m_shade) {
    p.fillPath(path, m_textColor);
    return;
  }
  // The gradient runs over the glyphs from the text colour to the shade colour.
  const QRectF r = path.boundingRect();
  QLinearGradient g;
  switch (m_shadeType) {
    case 0:
    case 4:
      g = QLinearGradient(r.left(), 0, r.right(), 0);
      break;
    case 1:
      g = QLinearGradient(r.right(), 0, r.left(), 0);
      break;
    case 3:
      g = QLinearGradient(0, r.bottom(), 0, r.top());
      break;
    default:
      g = QLinearGradient(0, r.top(), 0, r.bottom());
      break;
  }
  if (m_shadeType == 4 || m_shadeType == 5) {
    g.setColorAt(0, m_shadeColor);
    g.setColorAt(0.5, m_textColor);
    g.setColorAt(1, m_shadeColor);
  } else {
    g.setColorAt(0, m_textColor);
    g.setColorAt(1, m_shadeColor);
  }
  p.fillPath(path, g);
}

void CaptionWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeParts();
  changecaplen();
  updateMask();
  storeCaptionWidth();
}

void CaptionWindow::storeCaptionWidth() {
  if (auto w = core::captionWidthToStore(m_setUp, isVisible(), width())) {
    m_settings.set(settings::captionwidth, *w);
    m_settings.writesetx(settings::captionwidth);
  }
}

void CaptionWindow::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hoverStarted();
}

void CaptionWindow::hoverStarted() {
  m_hovering = true;
  if (!m_settings.get(settings::lockcap)) m_capb->show();
  m_ticks = 0;
  m_hideTimer->start();
  updateMask();
  update();
}

void CaptionWindow::hideTick() {
  ++m_ticks;
  const QPoint c = QCursor::pos();
  if (core::hideCaptionToolbar(m_ticks, core::insideCaption(captionRect(frameGeometry()), c.x(), c.y())))
    endHover();
}

void CaptionWindow::endHover() {
  m_hideTimer->stop();
  m_hovering = false;
  m_capb->hide();
  updateMask();
  update();
}

void CaptionWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const int x = event->position().toPoint().x();
  Qt::Edge edge = Qt::LeftEdge;
  m_press = Press::Move;
  if (x < core::kCaptionResizeBorder) {
    m_press = Press::ResizeLeft;
  } else if (x >= width() - core::kCaptionResizeBorder) {
    m_press = Press::ResizeRight;
    edge = Qt::RightEdge;
  }
  // The window manager moves and resizes when it can; otherwise we do.
  QWindow* w = windowHandle();
  const bool system = w && (m_press == Press::Move ? w->startSystemMove() : w->startSystemResize(edge));
  if (system) {
    m_press = Press::None;
    return;
  }
  m_pressGlobal = event->globalPosition().toPoint();
  m_pressGeometry = geometry();
}

void CaptionWindow::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  if (m_press == Press::None) {
    const bool edge = x < core::kCaptionResizeBorder || x >= width() - core::kCaptionResizeBorder;
    setCursor(edge ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return;
  }
  const QPoint d = event->globalPosition().toPoint() - m_pressGlobal;
  QRect g = m_pressGeometry;
  switch (m_press) {
    case Press::Move:
      g.translate(d);
      break;
    case Press::ResizeLeft:
      g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - core::kCaptionMinWidth));
      break;
    case Press::ResizeRight:
      g.setWidth(core::captionWidth(g.width() + d.x()));
      break;
    case Press::None:
      break;
  }
  setGeometry(g);
}

void CaptionWindow::mouseReleaseEvent(QMouseEvent* event) {
  m_press = Press::None;
  QWidget::mouseReleaseEvent(event);
}

bool CaptionWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == m_capb || watched == m_toolbar) && toolbarDrag(event)) return true;
  return QWidget::eventFilter(watched, event);
}

bool CaptionWindow::toolbarDrag(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      m_dragging = true;
      m_dragOffset = e->globalPosition().toPoint() - pos();
      return true;
    }
    case QEvent::MouseMove: {
      if (!m_dragging) return false;
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint want = e->globalPosition().toPoint() - m_dragOffset;
      const QSize screenSize = screen() ? screen()->geometry().size() : QSize(1920, 1080);
      const auto d =
          core::dragCaption(want.x(), want.y(), captionRect(textPanel()), captionRect(m_capb->geometry()),
                            screenSize.width(), screenSize.height(), m_place);
      move(d.windowLeft, d.windowTop);
      if (d.toolbar != m_place) {
        // The toolbar changes sides; the text stays where it is on the screen.
        const int textTop = textPanel().top();
        m_place = d.toolbar;
        placeParts();
        move(x(), y() + textTop - textPanel().top());
        updateMask();
        update();
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!m_dragging) return false;
      m_dragging = false;
      const auto at = core::captionPosition(x(), y(), captionRect(textPanel()));
      m_settings.set(settings::captionleft, at.left);
      m_settings.set(settings::captiontop, at.top);
      m_settings.writesetx(settings::captionleft);
      m_settings.writesetx(settings::captiontop);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tml::gui::speech
