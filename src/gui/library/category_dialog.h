#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tml::gui {

// The category dialog ("小说分类"): one name, added or renamed.
class CategoryDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CategoryDialog(QWidget* parent);

  // Prepares the dialog for adding (empty box) or renaming (the old name).
  void setAdding();
  void setRenaming(const QString& name);

  QLineEdit* nameBox() const { return m_name; }
  QPushButton* confirmButton() const { return m_confirm; }
  QPushButton* cancelButton() const { return m_cancel; }

  // Called with the untrimmed text when it holds more than blanks.
  std::function<void(const QString& name)> confirmed;

 private:
  QLineEdit* m_name;
  QPushButton* m_confirm;
  QPushButton* m_cancel;
};

}  // namespace tml::gui
