/*
 * Lets the user choose what closing the main window does and whether to be asked again. closeset
 * loads both settings into the radio buttons and the box while storing is switched off. After
 * that, each toggle sets its entry and saves it with writesetx at once, so the choice is kept even
 * when the dialog is cancelled.
 */
#include "app/close_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/settings_table.h"

namespace tml::gui {

CloseDialog::CloseDialog(settings::SettingsTable& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
  setWindowTitle(QStringLiteral("关闭提示"));
  setModal(true);
  m_hide = new QRadioButton(this);
  m_quit = new QRadioButton(QStringLiteral("退出程序"), this);
  m_noAsk = new QCheckBox(QStringLiteral("不再提示"), this);
  m_ok = new QPushButton(QStringLiteral("确认"), this);
  m_cancel = new QPushButton(QStringLiteral("取消"), this);
  m_ok->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_noAsk);
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_hide);
  layout->addWidget(m_quit);
  layout->addSpacing(8);
  layout->addLayout(buttons);

  connect(m_hide, &QRadioButton::toggled, this, [this](bool on) {
    // Stores the value for the keep-running choice that state reports: hide to tray or minimise,
    // depending on the tray availability recorded by closeset.
    if (on) store(settings::closehide, app::closehideValue(state().choice));
  });
  connect(m_quit, &QRadioButton::toggled, this, [this](bool on) {
    // Only the button that becomes checked writes; its partner's toggled(false) is ignored.
    if (on) store(settings::closehide, app::closehideValue(app::CloseChoice::Quit));
  });
  connect(m_noAsk, &QCheckBox::toggled, this, [this](bool on) { store(settings::closenoqr, on); });
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CloseDialog::closeset(bool trayAvailable) {
  // Set during loading so that the setChecked calls below do not write the values just read back
  // into the settings.
  m_loading = true;
  m_trayAvailable = trayAvailable;
  const std::string_view caption = app::keepRunningCaption(trayAvailable);
  m_hide->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  const auto s =
      app::closeset(m_settings.get(settings::closehide), m_settings.get(settings::closenoqr), trayAvailable);
  (s.choice == app::CloseChoice::Quit ? m_quit : m_hide)->setChecked(true);
  m_noAsk->setChecked(s.noAsk);
  m_loading = false;
}

app::CloseState CloseDialog::state() const {
  // Which keep-running choice the hide button stands for depends on trayAvailable from the last
  // closeset.
  const auto keep = m_trayAvailable ? app::CloseChoice::HideToTray : app::CloseChoice::Minimise;
  return {m_hide->isChecked() ? keep : app::CloseChoice::Quit, m_noAsk->isChecked()};
}

void CloseDialog::store(settings::SettingValue<bool> entry, bool value) {
  if (m_loading) return;
  m_settings.set(entry, value);
  m_settings.writesetx(entry);
}

}  // namespace tml::gui
