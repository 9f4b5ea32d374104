#include "app/message_windows.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

#include "app/icons.h"
#include "app/message_geometry.h"
#include "text/printable.h"

namespace tml::gui {

namespace {
constexpr int kHeight = 110;
constexpr int kButtonTop = 70;
constexpr int kButtonHeight = 25;
}  // namespace

MessageWindow::MessageWindow(Kind kind, QWidget* parent) : QDialog(parent), m_kind(kind) {
  setModal(true);
  setWindowTitle(QStringLiteral("墨舟阁"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  m_icon = new QLabel(this);
  m_icon->setPixmap((kind == Notice ? noticeIcon() : questionIcon()).pixmap(32, 32));
  m_icon->setGeometry(10, 18, 32, 32);
  m_text = new QLabel(this);
  m_text->setTextFormat(Qt::PlainText);
  m_ok = new QPushButton(QStringLiteral("确认"), this);
  m_ok->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, [this] {
    m_answer = true;
    accept();
  });
  if (kind == Question) {
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  }
}

void MessageWindow::prepare(const QString& text) {
  // Messages quote names from web pages; a line break or control character
  // in one must not reshape the one-line window.
  const std::string utf8 = text::printableField(text.toStdString());
  m_text->setText(QString::fromStdString(utf8));
  int width = 0;
  if (m_kind == Notice) {
    const auto g = app::tsxxGeometry(utf8);
    width = g.width;
    m_ok->setGeometry(g.buttonLeft, kButtonTop, app::kMessageButtonWidth, kButtonHeight);
  } else {
    const auto g = app::qrxxGeometry(utf8);
    width = g.width;
    m_ok->setGeometry(g.okLeft, kButtonTop, app::kMessageButtonWidth, kButtonHeight);
    m_cancel->setGeometry(g.cancelLeft, kButtonTop, app::kMessageButtonWidth, kButtonHeight);
  }
  // The text keeps one line; a font wider than 13 pixels a character may
  // reach the frame, which is the window's look, not a reason to wrap.
  m_text->setGeometry(app::kMessageTextLeft, 22, width - app::kMessageTextLeft, 24);
  setFixedSize(width, kHeight);
}

bool MessageWindow::ask(const QString& text) {
  m_asking = true;
  const auto done = qScopeGuard([this] { m_asking = false; });
  m_answer = false;
  prepare(text);
  if (QWidget* p = parentWidget(); p && p->isVisible()) {
    const QPoint centre = p->geometry().center();
    move(centre.x() - width() / 2, centre.y() - height() / 2);
  }
  exec();
  return m_kind == Question && m_answer;
}

}  // namespace tml::gui
