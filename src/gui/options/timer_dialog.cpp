#include "options/timer_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/feature_shell.h"
#include "settings/settings_table.h"

namespace tml::gui {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Without a title bar a window needs its own edge.
void drawEdge(QWidget* w) {
  QPainter p(w);
  p.setPen(w->palette().color(QPalette::Dark));
  p.drawRect(w->rect().adjusted(0, 0, -1, -1));
}

QSpinBox* minutesField(QWidget* parent, const char* name) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  // 0 can be entered so that "确认" can say why it is refused.
  box->setRange(0, app::kTimerMaxMinutes);
  box->setFixedWidth(80);
  return box;
}

}  // namespace

TimerDialog::TimerDialog(FeatureShell& shell, app::AppTimers& timers)
    : QDialog(shell.window(), Qt::Dialog | Qt::FramelessWindowHint), m_shell(shell), m_timers(timers) {
  setObjectName(QStringLiteral("timeform"));
  setWindowTitle(QStringLiteral("定时设置"));
  setModal(true);
  m_reminderOn = new QCheckBox(QStringLiteral("定时提示"), this);
  m_reminderOn->setObjectName(QStringLiteral("tsuse"));
  m_reminderMinutes = minutesField(this, "tstm");
  m_reminderText = new QLineEdit(this);
  m_reminderText->setObjectName(QStringLiteral("tsxx"));
  m_reminderText->setMinimumWidth(320);
  m_shutdownOn = new QCheckBox(QStringLiteral("定时关机"), this);
  m_shutdownOn->setObjectName(QStringLiteral("gjuse"));
  m_shutdownMinutes = minutesField(this, "gjtm");
  m_confirm = new QPushButton(QStringLiteral("确认"), this);
  m_cancel = new QPushButton(QStringLiteral("取消"), this);
  m_confirm->setDefault(true);
  connect(m_confirm, &QPushButton::clicked, this, &TimerDialog::confirm);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* title = new QLabel(QStringLiteral("定时设置"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* reminderRow = new QHBoxLayout;
  reminderRow->addSpacing(20);
  reminderRow->addWidget(new QLabel(QStringLiteral("每隔"), this));
  reminderRow->addWidget(m_reminderMinutes);
  reminderRow->addWidget(new QLabel(QStringLiteral("分钟，提示"), this));
  reminderRow->addWidget(m_reminderText, 1);
  auto* shutdownRow = new QHBoxLayout;
  shutdownRow->addSpacing(20);
  shutdownRow->addWidget(m_shutdownMinutes);
  shutdownRow->addWidget(new QLabel(QStringLiteral("分钟后关闭计算机。"), this));
  shutdownRow->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_confirm);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(m_reminderOn);
  layout->addLayout(reminderRow);
  layout->addSpacing(6);
  layout->addWidget(m_shutdownOn);
  layout->addLayout(shutdownRow);
  layout->addSpacing(6);
  layout->addLayout(buttons);
}

void TimerDialog::fill() {
  const app::TimerDialogFields f = app::timerDialogFields(m_shell.settings(), m_lastShutdownTicked);
  m_reminderOn->setChecked(f.reminderOn);
  // A stored number the field cannot hold leaves the field as it was.
  bool ok = false;
  if (const int v = q(f.reminderMinutes).toInt(&ok); ok) m_reminderMinutes->setValue(v);
  m_reminderText->setText(q(f.reminderText));
  m_shutdownOn->setChecked(f.shutdownOn);
  if (const int v = q(f.shutdownMinutes).toInt(&ok); ok) m_shutdownMinutes->setValue(v);
}

void TimerDialog::open() {
  fill();
  exec();
}

app::TimerDialogFields TimerDialog::fields() const {
  return {m_reminderOn->isChecked(), m_reminderMinutes->cleanText().toStdString(),
          m_reminderText->text().toStdString(), m_shutdownOn->isChecked(),
          m_shutdownMinutes->cleanText().toStdString()};
}

void TimerDialog::confirm() {
  const std::string_view error = app::confirmTimerDialog(fields(), m_shell.settings(), m_timers);
  if (!error.empty()) {
    m_shell.tsxx(q(error));
    return;
  }
  accept();
}

void TimerDialog::paintEvent(QPaintEvent*) { drawEdge(this); }

void TimerDialog::done(int result) {
  m_lastShutdownTicked = m_shutdownOn->isChecked();
  QDialog::done(result);
}

CountdownWindow::CountdownWindow(app::TimerClock clock, app::CommandRunner runner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_countdown(std::move(clock)),
      m_runner(std::move(runner)),
      m_timer(new QTimer(this)) {
  setObjectName(QStringLiteral("gjform"));
  setWindowTitle(QStringLiteral("关机提示"));
  setModal(true);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  m_seconds = new QLabel(this);
  m_seconds->setObjectName(QStringLiteral("seconds"));
  m_seconds->setTextFormat(Qt::RichText);
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancel->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, &CountdownWindow::ok);
  connect(m_cancel, &QPushButton::clicked, this, &CountdownWindow::cancel);
  m_timer->setInterval(1000);
  connect(m_timer, &QTimer::timeout, this, &CountdownWindow::tick);

  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addWidget(m_seconds, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
}

void CountdownWindow::paintEvent(QPaintEvent*) { drawEdge(this); }

void CountdownWindow::start() {
  m_asked = false;
  m_countdown.start();
  m_timer->start();
  tick();
  exec();
}

void CountdownWindow::tick() {
  if (!m_countdown.running()) return;
  const int left = m_countdown.secondsLeft();
  m_seconds->setText(q(app::kCountdownBefore) + QStringLiteral(" <font color=navy>%1</font> ").arg(left) +
                     q(app::kCountdownAfter));
  if (left == 0) ok();
}

void CountdownWindow::ok() {
  m_timer->stop();
  m_countdown.stop();
  m_asked = true;
  // The window stays open: if the system refuses, the user sees why nothing
  // happened and can cancel.
  app::shutdownComputer(m_runner);
}

void CountdownWindow::cancel() {
  m_timer->stop();
  m_countdown.stop();
  reject();
}

AppTimerDriver::AppTimerDriver(FeatureShell& shell, app::TimerClock clock, app::CommandRunner runner)
    : QObject(shell.window()),
      m_shell(shell),
      m_timers(clock),
      m_dialog(new TimerDialog(shell, m_timers)),
      m_countdown(new CountdownWindow(clock, std::move(runner), shell.window())),
      m_poll(new QTimer(this)) {
  // Off after every start: the shutdown timer waits for a confirmed dialog.
  m_timers.timeset(shell.settings(), false);
  m_poll->setInterval(1000);
  connect(m_poll, &QTimer::timeout, this, &AppTimerDriver::tick);
  m_poll->start();
}

void AppTimerDriver::tick() {
  for (app::AppTimers::Event e : m_timers.due()) {
    if (e == app::AppTimers::Event::Reminder) {
      // A reminder still on the screen is not stacked with another one.
      if (m_reminderShowing) continue;
      m_reminderShowing = true;
      m_shell.tsxx(QString::fromStdString(m_shell.settings().get(settings::tsxx)));
      m_reminderShowing = false;
    } else if (!m_countdown->isVisible()) {
      m_countdown->start();
    }
  }
}

}  // namespace tml::gui
