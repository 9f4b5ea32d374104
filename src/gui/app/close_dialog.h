#pragma once

#include <QDialog>

#include "app/close_policy.h"
#include "settings/settings_table.h"

class QCheckBox;
class QRadioButton;
class QPushButton;

namespace tml::settings {
class SettingsTable;
}

namespace tml::gui {

// The close dialog ("关闭提示"): hide to the tray (minimise on a desktop
// without a tray) or quit, and whether to ask again. Every change is stored
// at once.
class CloseDialog : public QDialog {
  Q_OBJECT
 public:
  CloseDialog(settings::SettingsTable& settings, QWidget* parent);

  // closeset: the choices from closehide and closenoqr, offering to hide to
  // the tray only when there is one.
  void closeset(bool trayAvailable);
  app::CloseState state() const;

  QRadioButton* hideChoice() const { return m_hide; }
  QRadioButton* quitChoice() const { return m_quit; }
  QCheckBox* noAskBox() const { return m_noAsk; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }

 private:
  void store(settings::SettingValue<bool> entry, bool value);

  settings::SettingsTable& m_settings;
  QRadioButton* m_hide;  // hide to the tray, or minimise without one
  QRadioButton* m_quit;
  QCheckBox* m_noAsk;
  QPushButton* m_ok;
  QPushButton* m_cancel;
  bool m_loading = false;
  bool m_trayAvailable = true;
};

}  // namespace tml::gui
