#pragma once

#include <QDialog>
#include <optional>

#include "editing/chapter_attributes.h"

class QLineEdit;
class QPushButton;

namespace tml::gui {

class FeatureShell;

// "章节属性": a chapter's name, volume name and address, changed ("修改") or
// given to a new chapter at the end of the book ("新增") or before the
// selected one ("插入"). Storing is the editing core's.
class ChapterAttributesDialog : public QDialog {
  Q_OBJECT
 public:
  struct Request {
    editing::AttributesMode mode = editing::AttributesMode::Modify;
    library::Id bookId = 0;
    std::optional<library::Id> target;
    editing::ChapterFields fields;
    bool storing = false;
  };

  ChapterAttributesDialog(FeatureShell& shell, QWidget* parent = nullptr);

  // Fills the fields, captions the save button with the mode and shows the
  // dialog modally.
  int open(const Request& request);
  // The save button.
  void saveClicked();

  QLineEdit* nameEdit() const { return m_name; }
  QLineEdit* volumeEdit() const { return m_volume; }
  QLineEdit* urlEdit() const { return m_url; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* visitButton() const { return m_visit; }

 Q_SIGNALS:
  void saved(const tml::gui::ChapterAttributesDialog::Request& request,
             const tml::editing::AttributesResult& result);

 private:
  FeatureShell& m_shell;
  Request m_request;
  QLineEdit* m_name;
  QLineEdit* m_volume;
  QLineEdit* m_url;
  QPushButton* m_visit;
  QPushButton* m_save;
};

}  // namespace tml::gui
