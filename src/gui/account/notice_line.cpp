#include "account/notice_line.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include "account/account_feature.h"
#include "app/browser.h"
#include "app/feature_shell.h"

namespace tml::gui {

NoticeLine::NoticeLine(AccountFeature& feature, FeatureShell& shell)
    : QObject(&feature), m_feature(feature), m_shell(shell), m_label(shell.noticeLabel()) {
  m_timer = new QTimer(this);
  m_timer->setSingleShot(false);
  connect(m_timer, &QTimer::timeout, this, &NoticeLine::txtadv);
  connect(&shell.events(), &ShellEvents::startupFinished, this, &NoticeLine::txtadv);
  m_label->setCursor(Qt::PointingHandCursor);
  m_label->installEventFilter(this);
}

void NoticeLine::txtadv() {
  // A tick that comes while the fetch of the one before is still out is skipped.
  if (m_ticking) return;
  m_ticking = true;
  account::NoticeBoard::Tick tick;
  if (m_board.needsFetch()) {
    // The fetch works on a copy, so nothing of the board is shared with its thread.
    const auto ep = m_feature.endpoint();
    account::NoticeBoard board = m_board;
    tick = runOffUiThread([&board, ep] { return account::txtadv(board, ep); }, m_feature.cancelFlag());
    m_board = std::move(board);
  } else {
    tick = m_board.next();
  }
  if (tick.shown) m_label->setText(QString::fromStdString(tick.shown->text));
  m_timer->start(tick.nextIntervalMs);
  m_ticking = false;
  Q_EMIT ticked();
}

bool NoticeLine::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_label && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    const std::string& url = m_board.currentUrl();
    if (!url.empty()) openInBrowser(QString::fromStdString(url));
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tml::gui
