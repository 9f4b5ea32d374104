#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "skins/skin_file.h"
#include "skins/window_geometry.h"

namespace tml::gui {

class FeatureShell;

// The main window's own chrome: the window has no system frame; this widget
// lies under the window's content and draws the skin's elements in the
// margin around the frame and the frame line itself. It moves and resizes
// the window (live, keeping the 800 × 500 minimum of the frame) and
// maximises and restores it.
class SkinChrome : public QWidget {
  Q_OBJECT
 public:
  explicit SkinChrome(FeatureShell& shell);

  // useskin: applies the skin named by defaultskin and sizes and places the
  // window, centred or keeping the frame where it is on the screen.
  void useskin(bool centre);
  // maxbClick: maximise or restore; stores fullscreen.
  void maxbClick();
  bool maximised() const { return m_maximised; }

  skins::Margins margins() const { return m_margins; }
  // The frame inside the window (window coordinates).
  QRect frameRect() const;
  QColor textColour() const { return m_textColour; }
  QColor frameColour() const { return m_frameColour; }
  int elementCount() const { return static_cast<int>(m_elements.size()); }
  // The skin file applied last; empty for the plain look.
  QString skinFile() const { return m_skinFile; }

  // A move or resize: begun at a cursor position on the screen, followed to
  // others, ended by storing the frame.
  void beginDrag(skins::DragMode mode, QPoint globalCursor);
  void dragTo(QPoint globalCursor);
  void endDrag();
  bool dragging() const { return m_drag != skins::DragMode::None; }
  // What a press at pos (window coordinates) on the chrome starts.
  skins::DragMode pressMode(QPoint pos) const;

  // The usable screen; tests give a fixed one.
  std::function<QRect()> screenArea;
  // Called after the window changed its skin (text and frame colours).
  std::function<void()> skinApplied;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Element {
    int mode = 0;
    skins::ElementGeometry geometry;
    bool gradient = false;
    QColor start, end;
    skins::GradientDirection direction = skins::GradientDirection::DiagonalUp;
    QPixmap picture;
    skins::PicturePlacement placement = skins::PicturePlacement::Centre;
  };

  void loadSkin(const QString& file);
  void applyMargins();
  void relayout();
  skins::ScreenArea screen() const;
  skins::Rect frameOnScreen() const;
  void placeWindow(const skins::Rect& windowRect);
  void setMaximised(bool on);
  void updateCursor(QPoint pos);

  FeatureShell& m_shell;
  QWidget* m_window;
  skins::Margins m_margins;
  QColor m_textColour;
  QColor m_frameColour = QColor(0x80, 0x80, 0x80);
  std::vector<Element> m_elements;
  QString m_skinFile;
  bool m_maximised = false;

  skins::DragMode m_drag = skins::DragMode::None;
  skins::Rect m_dragRect;
  skins::Point m_grab;
};

}  // namespace tml::gui
