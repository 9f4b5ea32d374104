#pragma once

#include <QDialog>

namespace tml::gui {

// "关于墨舟阁": name, version and the service's home address.
class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  AboutDialog(const QString& version, const QString& homeUrl, QWidget* parent);
};

}  // namespace tml::gui
