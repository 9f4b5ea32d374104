#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tml::gui {

// The notice window (tsxx) and the question window (qrxx): the only way the
// main program shows a message. Their width follows the text's length in GBK
// bytes so that the text stands on one line.
class MessageWindow : public QDialog {
  Q_OBJECT
 public:
  enum Kind { Notice, Question };
  MessageWindow(Kind kind, QWidget* parent);

  Kind kind() const { return m_kind; }
  // True from the moment ask shows the window until it returns, also after
  // the window closed while the caller's work (a nested event loop) still
  // holds ask on the stack.
  bool asking() const { return m_asking; }

  // Lays the window out for the text (width, button positions) without
  // showing it.
  void prepare(const QString& text);
  // Shows the window modally, centred on its parent; true only when the
  // question was answered with "确认".
  bool ask(const QString& text);

  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }
  QLabel* textLabel() const { return m_text; }

 private:
  Kind m_kind;
  QLabel* m_icon;
  QLabel* m_text;
  QPushButton* m_ok;
  QPushButton* m_cancel = nullptr;
  bool m_answer = false;
  bool m_asking = false;
};

}  // namespace tml::gui
