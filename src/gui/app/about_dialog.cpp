/*
 * Lays out the about dialog: the application icon beside the name, tagline, version and home
 * address, then the disclaimer and a confirm button that accepts. The dialog opens the home link
 * itself, and only when isBrowsableAddress accepts the address. The width is fixed at 380 pixels,
 * so the wrapped disclaimer sets the height.
 */
#include "app/about_dialog.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/icons.h"
#include "app/service_address.h"

namespace tml::gui {

AboutDialog::AboutDialog(const QString& version, const QString& homeUrl, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("关于墨舟阁"));
  setModal(true);
  auto* icon = new QLabel(this);
  icon->setPixmap(appIcon().pixmap(64, 64));
  auto* name = new QLabel(QStringLiteral("<b style='font-size:16pt'>墨舟阁</b>"), this);
  auto* line = new QLabel(QStringLiteral("小说下载阅读器"), this);
  auto* ver = new QLabel(QStringLiteral("版本：V") + version, this);
  ver->setObjectName(QStringLiteral("versionLabel"));
  auto* home = new QLabel(this);
  home->setObjectName(QStringLiteral("homeLabel"));
  home->setTextFormat(Qt::RichText);
  // The address is HTML-escaped once and then used both as the href and as the visible text.
  home->setText(QStringLiteral("主页：<a href=\"%1\">%1</a>").arg(homeUrl.toHtmlEscaped()));
  // Off, so a click goes through linkActivated and the address check below rather than opening
  // directly.
  home->setOpenExternalLinks(false);
  connect(home, &QLabel::linkActivated, this, [](const QString& url) {
    if (app::isBrowsableAddress(url.toStdString())) QDesktopServices::openUrl(QUrl(url));
  });
  auto* disclaimer =
      new QLabel(QStringLiteral("本软件仅提供网络小说的下载与阅读功能，所下载作品的版权归原作者及原网站所有。"
                                "请在下载后24小时内删除，如需长期阅读请支持正版。因使用本软件下载、传播作品所"
                                "产生的一切责任由使用者自行承担。"),
                 this);
  // Wrapping lets the long text fit inside the fixed width.
  disclaimer->setWordWrap(true);
  auto* ok = new QPushButton(QStringLiteral("确认"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* head = new QHBoxLayout;
  head->addWidget(icon);
  auto* names = new QVBoxLayout;
  names->addWidget(name);
  names->addWidget(line);
  names->addWidget(ver);
  names->addWidget(home);
  head->addLayout(names, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(disclaimer);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  setFixedWidth(380);
}

}  // namespace tml::gui
