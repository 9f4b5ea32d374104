/*
 * Shows a colour as a 28 by 12 swatch icon with its text as the tooltip, and lets a click pick
 * another colour through Qt's own colour dialog rather than the native one. The stored text, not a
 * parsed QColor, stays the value that colourText returns.
 */
#include "app/colour_button.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace tml::gui {

ColourButton::ColourButton(QWidget* parent) : QToolButton(parent) {
  setFixedHeight(22);
  setMinimumWidth(40);
  connect(this, &QToolButton::clicked, this, [this] {
    QColorDialog dialog(colour(), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("选择颜色"));
    if (dialog.exec() != QDialog::Accepted) return;
    const QColor c = dialog.selectedColor();
    // A cancelled dialog returns above; an invalid or unchanged pick also emits nothing, so
    // colourChanged always means a real change.
    if (!c.isValid() || c == colour()) return;
    setColour(c);
    Q_EMIT colourChanged();
  });
}

void ColourButton::setColourText(const QString& text) {
  m_text = text;
  const QColor c(text);
  QPixmap swatch(28, 12);
  // Text that QColor cannot parse is still kept in m_text; only the swatch falls back to black.
  swatch.fill(c.isValid() ? c : QColor(Qt::black));
  QPainter(&swatch).drawRect(0, 0, 27, 11);
  setIcon(swatch);
  setIconSize(swatch.size());
  setToolTip(text.toUpper());
  if (toolButtonStyle() != Qt::ToolButtonIconOnly) setText(text.toUpper());
}

void ColourButton::showText(bool on) {
  setToolButtonStyle(on ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  setText(on ? m_text.toUpper() : QString());
}

}  // namespace tml::gui
