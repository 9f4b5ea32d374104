#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tml::gui {

// The chapter editor's own find-and-replace window, beside the editor:
// "查找下一个", "替换", "全部替换". It only collects the texts; the editor
// searches with the editing core's exact, case-sensitive comparison.
class FindReplaceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FindReplaceDialog(QWidget* parent = nullptr);

  QString findText() const;
  QString replaceText() const;
  QLineEdit* findEdit() const { return m_find; }
  QLineEdit* replaceEdit() const { return m_replace; }

 Q_SIGNALS:
  void findNext();
  void replace();
  void replaceAll();

 private:
  QLineEdit* m_find;
  QLineEdit* m_replace;
};

}  // namespace tml::gui
