#pragma once

#include <QWidget>

namespace tml::updater {

// The picture at the top of the updater: the program's name on a painted
// river scene. A click opens the service's site in the web browser.
class Banner : public QWidget {
  Q_OBJECT

 public:
  explicit Banner(QString address, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {380, 72}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString m_address;
};

}  // namespace tml::updater
