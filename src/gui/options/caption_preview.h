#pragma once

#include <QColor>
#include <QWidget>

namespace tml::gui {

// How the reading caption looks, as the options page previews it.
struct CaptionLook {
  QString font;
  int size = 30;  // points
  QColor colour = Qt::black;
  bool bold = false;
  bool shade = false;  // gradient from colour to shadeColour
  QColor shadeColour = Qt::black;
  int shadeType = 0;  // 0–5, the order of the page's direction list
  bool back = false;
  QColor backColour = Qt::white;
  bool shadow = false;
  QColor shadowColour = Qt::gray;
  bool vertical = false;
};

// The preview label "朗读字幕" of the caption page (setdem draws it anew).
class CaptionPreview : public QWidget {
  Q_OBJECT
 public:
  explicit CaptionPreview(QWidget* parent = nullptr);

  void setLook(const CaptionLook& look);
  const CaptionLook& look() const { return m_look; }
  static QString text() { return QStringLiteral("朗读字幕"); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont captionFont() const;
  CaptionLook m_look;
};

}  // namespace tml::gui
