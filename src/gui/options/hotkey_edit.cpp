#include "options/hotkey_edit.h"

#include <QKeyEvent>

#include "options/options_form.h"

namespace tml::gui {

HotKeyEdit::HotKeyEdit(QWidget* parent) : QLineEdit(parent) {
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

QString HotKeyEdit::keyName(int key, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::KeypadModifier) return {};
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return QChar(u'A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return QChar(u'0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
  return {};
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event) {
  // Tab keeps moving the focus; every other key becomes hot-key text.
  if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // The window system reports a modifier's own press without that modifier
  // held; a press of Ctrl alone still writes "Ctrl".
  const int key = event->key();
  const Qt::KeyboardModifiers m = event->modifiers();
  const std::string text = options::hotkeydown(
      keyName(key, m).toStdString(), (m & Qt::ShiftModifier) || key == Qt::Key_Shift,
      (m & Qt::ControlModifier) || key == Qt::Key_Control, (m & Qt::AltModifier) || key == Qt::Key_Alt);
  setText(QString::fromStdString(text));
  event->accept();
}

void HotKeyEdit::inputMethodEvent(QInputMethodEvent* event) { event->accept(); }

}  // namespace tml::gui
