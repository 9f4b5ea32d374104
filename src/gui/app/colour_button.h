#pragma once

#include <QColor>
#include <QString>
#include <QToolButton>

namespace tml::gui {

// A colour control: a swatch of its colour; a click picks another. It keeps
// the colour's text as it was set (a template's "red" or "#abc"), so a
// control the user did not touch gives back exactly what was read.
class ColourButton : public QToolButton {
  Q_OBJECT
 public:
  explicit ColourButton(QWidget* parent = nullptr);

  QColor colour() const { return QColor(m_text); }
  QString colourText() const { return m_text; }
  void setColour(const QColor& colour) { setColourText(colour.name().toUpper()); }
  void setColourText(const QString& text);
  // Shows the colour's text beside the swatch.
  void showText(bool on);

 Q_SIGNALS:
  // The user picked another colour.
  void colourChanged();

 private:
  QString m_text;
};

}  // namespace tml::gui
