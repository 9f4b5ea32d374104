#pragma once

#include <QLineEdit>

namespace tml::gui {

// A hot-key field: a key press writes the key's text ("Ctrl+Alt+B") into
// it; typed, pasted or dropped characters never reach it.
class HotKeyEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit HotKeyEdit(QWidget* parent = nullptr);

  // The key's own name as hot-key text knows it ("B", "7", "F11"); empty
  // for every other key, keypad digits included.
  static QString keyName(int key, Qt::KeyboardModifiers modifiers);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
};

}  // namespace tml::gui
