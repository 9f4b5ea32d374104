#pragma once

#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "reader/template_editor.h"

class QCheckBox;
class QComboBox;
class QWebEngineView;

namespace tml::fs {
class AppPaths;
}

#include "app/colour_button.h"

namespace tml::gui {

// A number control (size, line height) over the value text read from the
// template: an untouched control gives the text back as it was read, so a
// value the spin box cannot hold (10.5, or nothing) is not rewritten by a
// save that did not change it.
class NumberField : public QSpinBox {
  Q_OBJECT
 public:
  NumberField(int maximum, QWidget* parent = nullptr);
  void setValueText(const std::string& text);
  std::string valueText() const;

 private:
  std::string m_read;
  int m_readValue = 0;
};

// "阅读模板": the reading template's look in controls, a live preview of
// book/temp.html in a browser view, and "确认保存" into book/bank.html. The
// reading and writing of the values is the reader core's.
class TemplateEditorWindow : public QDialog {
  Q_OBJECT
 public:
  TemplateEditorWindow(const fs::AppPaths& paths, QWidget* parent = nullptr);

  // Reloads the controls from bank.html and shows the window modally.
  int exec() override;

  reader::TemplateValues values() const;
  void setValues(const reader::TemplateValues& v);

  // "重置", "恢复默认", "预览", "确认保存".
  void reset();
  void restoreDefaults();
  void preview();
  void confirmSave();

  QWebEngineView* previewView() const { return m_preview; }

 Q_SIGNALS:
  // The preview page was filled with the sample text (for tests).
  void previewShown();

 private:
  void showFile(const std::filesystem::path& file);
  void pageLoaded(bool ok);

  const fs::AppPaths& m_paths;
  ColourButton* m_backColor;
  QComboBox* m_bodyFont;
  NumberField* m_bodySize;
  ColourButton* m_bodyColor;
  NumberField* m_bodyHeight;
  QCheckBox* m_bodyBold;
  QComboBox* m_headFont;
  NumberField* m_headSize;
  ColourButton* m_headColor;
  NumberField* m_headHeight;
  QCheckBox* m_headBold;
  ColourButton* m_lineColor;
  NumberField* m_lineSize;
  QWebEngineView* m_preview;
};

}  // namespace tml::gui
