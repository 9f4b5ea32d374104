#pragma once

#include <QObject>

#include "account/portal_feed.h"

class QLabel;
class QTimer;

namespace tml::gui {

class AccountFeature;
class FeatureShell;

// The notice line at the bottom right: the service's notices one at a time,
// the next every minute; while the service has none, another fetch ten
// minutes later. The first showing follows the deferred start-up steps. A
// click opens the address of the notice shown.
class NoticeLine : public QObject {
  Q_OBJECT
 public:
  NoticeLine(AccountFeature& feature, FeatureShell& shell);

  // txtadv: one tick (fetch if needed, show the next notice, set the interval).
  void txtadv();
  QTimer* timer() const { return m_timer; }
  const account::NoticeBoard& board() const { return m_board; }

 Q_SIGNALS:
  // A tick has ended, for tests.
  void ticked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AccountFeature& m_feature;
  FeatureShell& m_shell;
  QLabel* m_label;
  QTimer* m_timer;
  account::NoticeBoard m_board;
  bool m_ticking = false;
};

}  // namespace tml::gui
