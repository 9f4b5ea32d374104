#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "speech/caption_geometry.h"
#include "speech/caption_layout.h"
#include "speech/speech_session.h"

class QPainter;
class QTimer;
class QToolButton;

namespace tml::settings {
class SettingsTable;
}

namespace tml::gui {
class FeatureShell;
}

namespace tml::gui::speech {

// The caption: a frameless strip that stays on top of every window, without
// a taskbar entry, and shows in large decorated type the wrapped line of the
// text being read that holds the word being heard. Only the text is painted;
// the rest of the window is see-through and lets the mouse through. A small
// toolbar with the speech buttons comes up while the mouse is over the
// caption (unless the caption is locked); dragging it moves the window and
// keeps the text on the screen.
//
// The window keeps the toolbar's room above (or below) the text even while
// the toolbar is hidden, so the text never jumps when it comes and goes.
class CaptionWindow : public QWidget {
  Q_OBJECT
 public:
  // The eight toolbar buttons, in order.
  enum Button { PlayPause, Stop, Prev, Next, LocalFile, Close, Settings, Lock, ButtonCount };

  explicit CaptionWindow(FeatureShell& shell);
  ~CaptionWindow() override;

  // setcaption: applies the caption settings; shows the window when
  // showcaption is "1".
  void setcaption();

  // The whole text being read (the text store) and the spoken word's place
  // in it, in characters.
  void setText(const std::string& utf8);
  void showWordAt(std::size_t charPos);
  // Clears the line shown (reading stopped); the text store keeps its text.
  void clearLine();
  QString lineText() const { return m_line; }
  // The wrap width of the text store for the current font and width.
  int storeWidth() const { return m_storeWidth; }

  // The start/pause image follows the speech state.
  void setSpeechState(tml::speech::SpeechState state);

  QToolButton* button(Button b) const { return m_buttons[b]; }
  QWidget* toolbarPanel() const { return m_capb; }
  QRect textPanel() const;
  tml::speech::ToolbarPlace toolbarPlace() const { return m_place; }
  bool toolbarShown() const;
  bool setUp() const { return m_setUp; }

  // The mouse came over the caption: the text turns see-through and, unless
  // the caption is locked, the toolbar comes up until the hide timer takes it
  // away again.
  void hoverStarted();

 Q_SIGNALS:
  // The toolbar's lock button was pressed.
  void lockRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildToolbar();
  void placeParts();
  void changecaplen();
  void updateMask();
  void paintCaption(QPainter& p) const;
  void hideTick();
  void endHover();
  int textPanelHeight() const;
  bool toolbarDrag(QEvent* event);
  void storeCaptionWidth();

  settings::SettingsTable& m_settings;
  QWidget* m_capb = nullptr;
  QWidget* m_toolbar = nullptr;
  std::array<QToolButton*, ButtonCount> m_buttons{};
  QTimer* m_hideTimer = nullptr;
  int m_ticks = 0;

  // Looks, from the settings.
  QFont m_font;
  QColor m_textColor;
  QColor m_backColor;
  QColor m_shadowColor;
  QColor m_shadeColor;
  bool m_background = false;
  bool m_shadow = false;
  bool m_shade = false;
  int m_shadeType = 2;

  std::string m_text;  // the text store
  int m_storeWidth = 0;
  std::vector<::tml::speech::CaptionLine> m_lines;  // m_text wrapped at m_linesWidth
  int m_linesWidth = -1;
  QString m_line;
  bool m_hovering = false;  // the text is see-through while the mouse is over it
  bool m_setUp = false;
  tml::speech::ToolbarPlace m_place = tml::speech::ToolbarPlace::Above;

  bool m_dragging = false;
  QPoint m_dragOffset;
  enum class Press { None, Move, ResizeLeft, ResizeRight } m_press = Press::None;
  QPoint m_pressGlobal;
  QRect m_pressGeometry;
};

}  // namespace tml::gui::speech
