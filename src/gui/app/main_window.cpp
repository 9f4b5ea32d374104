#include "app/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSizeGrip>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "app/about_dialog.h"
#include "app/close_dialog.h"
#include "app/commands.h"
#include "app/features.h"
#include "app/global_hotkeys.h"
#include "app/icons.h"
#include "app/message_windows.h"
#include "app/service_address.h"
#include "app/tray_controller.h"
#include "app/web_page.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_view.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"
#include "library/chapter_view.h"
#include "library/library_db.h"
#include "reader/navigation.h"
#include "rules/site_rule.h"
#include "settings/settings_table.h"

namespace tml::gui {

MainWindow::MainWindow(Options options, QWidget* parent)
    : QMainWindow(parent),
      m_options(std::move(options)),
      m_siteRules(std::make_unique<rules::SiteRuleStore>()) {
  setWindowTitle(QStringLiteral("墨舟阁"));
  setWindowIcon(appIcon());
  quitProgram = [] { QCoreApplication::quit(); };
  trayAvailable = [this] { return m_options.showTray && QSystemTrayIcon::isSystemTrayAvailable(); };
  m_settings = std::make_unique<settings::SettingsTable>(m_options.paths.settingsFile(), m_options.keyFile);
  m_serviceBase = QString::fromStdString(app::serviceBaseUrl(m_options.paths.installFile()));
  m_events = new ShellEvents(this);
  m_hotKeys = new GlobalHotKeys(this);
  connect(m_hotKeys, &GlobalHotKeys::activated, this, &MainWindow::hotKeyActivated);

  buildCommands();
  buildLayout();
  buildMenus();
  wireCommands();

  m_tray = new TrayController(*this);
  if (m_options.showTray) m_tray->add();
  m_voicevolume->hide();
  m_downsb->hide();

  m_settings->getset();
  useset();
  m_txtadvtime = new QTimer(this);
  m_txtadvtime->setInterval(100);
  connect(m_txtadvtime, &QTimer::timeout, this, &MainWindow::txtadvtimeTick);
  m_txtadvtime->start();
  m_settings->setwritable(true);
  topbpClick(app::ShelfPane);

  // The dialogs this window owns for the whole run, created once.
  m_tsform = new MessageWindow(MessageWindow::Notice, this);
  m_qrform = new MessageWindow(MessageWindow::Question, this);
  m_aboutDialog =
      new AboutDialog(QString::fromStdString(m_settings->get(settings::versionid)), m_serviceBase, this);
  m_closeDialog = new CloseDialog(*m_settings, this);
  closeset();
  connect(m_events, &ShellEvents::settingsApplied, this, [this] {
    usesetx();
    closeset();
  });
  registerDialog(DialogSlot::About, m_aboutDialog);
  registerDialog(DialogSlot::Close, m_closeDialog);
  registerDialog(DialogSlot::Question, m_qrform);
  registerDialog(DialogSlot::Notice, m_tsform);

  m_startup.add("connectioncreat", [this] { connectioncreat(); });
  m_startup.add("drawbookpanel", [this] { m_panes.bookshelf->drawbookpanel(); });
  m_startup.add("removeLeftoverBookFolders", [this] { m_panes.bookshelf->removeLeftoverBookFolders(); });
  m_startup.add("loadSiteRules", [this] { m_siteRules->load(m_options.paths.rulePackFile()); });
  if (m_options.withFeatures) installFeatures(*this);
}

QWidget* MainWindow::buildTitleRow() {
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("titleRow"));
  m_titleRow = row;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(6, 4, 6, 4);
  auto* icon = new QLabel(row);
  icon->setPixmap(appIcon().pixmap(24, 24));
  m_titlel = new QLabel(QStringLiteral("墨舟阁"), row);
  m_titlel->setObjectName(QStringLiteral("titlel"));
  QFont f = m_titlel->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.25);
  m_titlel->setFont(f);
  m_skey = new QLineEdit(row);
  m_skey->setObjectName(QStringLiteral("skey"));
  m_skey->setFixedWidth(200);
  auto* search = new QToolButton(row);
  search->setDefaultAction(command(Command::quickSearch));
  connect(m_skey, &QLineEdit::returnPressed, this, [this] {
    if (!m_skey->text().isEmpty()) command(Command::quickSearch)->trigger();
  });
  layout->addWidget(icon);
  layout->addWidget(m_titlel);
  layout->addStretch(1);
  layout->addWidget(m_skey);
  layout->addWidget(search);
  layout->addSpacing(12);
  for (Command c : {Command::feedback, Command::skinSwitch, Command::mainMenu, Command::minimize,
                    Command::maximize, Command::closeb}) {
    auto* b = new QToolButton(row);
    b->setObjectName(QStringLiteral("title.") + QString::fromLatin1(commandInfo(c).id));
    b->setDefaultAction(command(c));
    if (c == Command::mainMenu) b->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(b);
  }
  return row;
}

QWidget* MainWindow::buildTabRow() {
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("tabRow"));
  m_tabRow = row;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(6, 0, 6, 0);
  layout->setSpacing(2);
  const char* captions[] = {"我的书架", "小说榜单", "最新更新", "当前阅读"};
  for (int pane = 1; pane <= 4; ++pane) {
    auto* b = new QToolButton(row);
    b->setObjectName(QStringLiteral("topbp%1").arg(pane));
    b->setText(QString::fromUtf8(captions[pane - 1]));
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(80);
    connect(b, &QToolButton::clicked, this, [this, pane] { topbpClick(pane); });
    m_tabs[static_cast<size_t>(pane - 1)] = b;
    layout->addWidget(b);
  }
  m_tabs[3]->hide();
  layout->addStretch(1);
  return row;
}

QWidget* MainWindow::buildBottomBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("bottomBar"));
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(4, 0, 0, 0);
  layout->setSpacing(2);
  for (Command c : {Command::speechPlayPause, Command::speechStop, Command::speechPrev, Command::speechNext,
                    Command::speechLocalFile, Command::captionToggle, Command::captionLock,
                    Command::speechSettings, Command::volumeToggle}) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QStringLiteral("bar.") + QString::fromLatin1(commandInfo(c).id));
    b->setDefaultAction(command(c));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    layout->addWidget(b);
  }
  m_voicevolume = new QSlider(Qt::Horizontal, bar);
  m_voicevolume->setObjectName(QStringLiteral("voicevolume"));
  m_voicevolume->setRange(0, 100);
  m_voicevolume->setFixedWidth(100);
  m_voicevolume->setToolTip(QStringLiteral("朗读音量"));
  m_nowreadxx = new QLabel(bar);
  m_nowreadxx->setObjectName(QStringLiteral("nowreadxx"));
  m_txtadvlab = new QLabel(bar);
  m_txtadvlab->setObjectName(QStringLiteral("txtadvlab"));
  m_txtadvlab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(m_voicevolume);
  layout->addSpacing(8);
  layout->addWidget(m_nowreadxx);
  layout->addWidget(m_txtadvlab, 1);
  layout->addWidget(new QSizeGrip(bar), 0, Qt::AlignBottom | Qt::AlignRight);
  return bar;
}

void MainWindow::buildLayout() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildTitleRow());
  layout->addWidget(buildTabRow());
  buildToolbar();
  layout->addWidget(m_topbar);

  m_split = new QSplitter(Qt::Horizontal, central);
  m_lists = new QStackedWidget(m_split);
  m_booktree = new BookshelfView(m_lists);
  m_booktree->setObjectName(QStringLiteral("booktree"));
  m_toptree = new QTreeView(m_lists);
  m_toptree->setObjectName(QStringLiteral("toptree"));
  m_toptree->setHeaderHidden(true);
  m_newdlv = new ChapterView(m_lists);
  m_newdlv->setObjectName(QStringLiteral("newdlv"));
  m_mululv = new ChapterView(m_lists);
  m_mululv->setObjectName(QStringLiteral("mululv"));
  for (QWidget* w : {static_cast<QWidget*>(m_booktree), static_cast<QWidget*>(m_toptree),
                     static_cast<QWidget*>(m_newdlv), static_cast<QWidget*>(m_mululv)})
    m_lists->addWidget(w);
  m_webem = new QWebEngineView(m_split);
  m_webem->setObjectName(QStringLiteral("webem"));
  auto* webPage = new WebPage(m_webem);
  m_webem->setPage(webPage);
  m_webem->setContextMenuPolicy(Qt::NoContextMenu);
  m_split->addWidget(m_lists);
  m_split->addWidget(m_webem);
  m_split->setStretchFactor(1, 1);
  m_split->setSizes({200, 600});
  layout->addWidget(m_split, 1);

  m_downsb = new QStatusBar(central);
  m_downsb->setObjectName(QStringLiteral("downsb"));
  m_downsb->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    auto* field = new QLabel(m_downsb);
    field->setObjectName(QStringLiteral("downsb%1").arg(i));
    m_downsb->addWidget(field, i == 0 ? 0 : 1);
    m_statusFields << field;
  }
  layout->addWidget(m_downsb);
  layout->addWidget(buildBottomBar());
  setCentralWidget(central);

  m_panes.bookshelf = new BookshelfController(*this, m_booktree, this);
  m_panes.chapters = new ChapterListController(*this, m_mululv, m_newdlv, this);
  m_panes.web = m_webem;
  m_panes.webPage = webPage;
  connect(m_events, &ShellEvents::bookDeleted, this, [this](qint64 bookId) { delbcheckvm(bookId); });
}

MainWindow::~MainWindow() {
  // Ending the program: close the library, give the hot keys back, take the
  // tray icon away. Running workers are not waited for.
  m_db.reset();
  m_hotKeys->unregisterAll();
  m_tray->remove();
}

QAction* MainWindow::command(Command c) const { return m_commands->get(c); }

QString MainWindow::searchKey() const { return m_skey->text(); }

void MainWindow::setTitleText(const QString& text) { m_titlel->setText(text); }

void MainWindow::setChromeLook(const ChromeLook& look) {
  if (!look.text.isValid()) {
    m_titleRow->setStyleSheet(QString());
    m_tabRow->setStyleSheet(QString());
    return;
  }
  // The band is painted by its own style so the text colour never lands on
  // the light panels of the lists and the reader below it.
  const QString text = look.text.name(), frame = look.frame.name(), panel = look.panel.name();
  for (QWidget* row : {m_titleRow, m_tabRow}) row->setAttribute(Qt::WA_StyledBackground, true);
  m_titleRow->setStyleSheet(
      QStringLiteral(
          "#titleRow { background: %1; }"
          "#titleRow QLabel { color: %2; }"
          "#titleRow QLineEdit { color: %2; background: %1; border: 1px solid %3;"
          " padding: 2px; selection-background-color: %3; }"
          "#titleRow QToolButton { color: %2; background: transparent; border: none; padding: 2px; }"
          "#titleRow QToolButton:hover { background: %3; }")
          .arg(panel, text, frame));
  m_tabRow->setStyleSheet(
      QStringLiteral("#tabRow { background: %1; }"
                     "#tabRow QToolButton { color: %2; background: %3; border: none; padding: 4px 10px; }"
                     "#tabRow QToolButton:checked { color: %1; background: %2; font-weight: bold; }")
          .arg(panel, text, frame));
}

void MainWindow::setStatusText(int field, const QString& text) {
  if (auto* label = m_statusFields.value(field)) label->setText(text);
  bool any = false;
  for (QLabel* l : m_statusFields) any = any || !l->text().isEmpty();
  m_downsb->setVisible(any);
}

QList<QToolButton*> MainWindow::toolbarButtons() const { return m_toolButtons; }

void MainWindow::setCurrentBook(library::Id id, const QString& name, ShelfNode* node) {
  m_currentBook = {id, name, node};
  Q_EMIT m_events->currentBookChanged(id);
  QToolButton* tab = m_tabs[3];
  tab->setText(name);
  tab->setFixedWidth(reader::readingTabWidth(name.toStdString()));
  tab->show();
}

void MainWindow::delbcheckvm(library::Id bookId) {
  if (!m_currentBook.isOpen() || m_currentBook.id != bookId) return;
  m_currentBook = CurrentBook{};
  Q_EMIT m_events->currentBookChanged(0);
  topbpClick(app::ShelfPane);
  m_tabs[3]->hide();
}

void MainWindow::tsxx(const QString& text) { showMessage(m_tsform, text); }

bool MainWindow::qrxx(const QString& text) { return showMessage(m_qrform, text); }

bool MainWindow::showMessage(MessageWindow* window, const QString& text) {
  if (!window->asking()) return window->ask(text);
  // A message that comes while the window is in use (a request ending, a
  // reminder) gets a window of its own: taking over the open one would
  // change its text under the user and give its answer to the wrong caller.
  MessageWindow own(window->kind(), this);
  return own.ask(text);
}

void MainWindow::showbar(int n) {
  for (QToolButton* b : m_toolButtons) {
    const bool visible = app::tagVisible(b->property("tag").toInt(), n);
    if (QAction* holder = b->property("holder").value<QAction*>()) holder->setVisible(visible);
  }
  QWidget* front = n == 1     ? static_cast<QWidget*>(m_mululv)
                   : n == 10  ? static_cast<QWidget*>(m_newdlv)
                   : n == 100 ? static_cast<QWidget*>(m_toptree)
                              : static_cast<QWidget*>(m_booktree);
  m_lists->setCurrentWidget(front);
}

void MainWindow::topbpClick(int pane) {
  if (m_activepane == pane || pane < app::ShelfPane || pane > app::ReadingPane) return;
  m_tabs[static_cast<size_t>(pane - 1)]->setChecked(true);
  showbar(app::showbarCode(pane));
  m_activepane = pane;
  if (pane == app::ShelfPane || pane == app::RankingsPane) {
    showServicePage();
  } else if (pane == app::LatestPane) {
    ChapterListController* chapters = m_panes.chapters;
    if (chapters->latestModel()->size() == 0) chapters->drawnewdlv();
    if (m_newdlv->selectedRow() < 0 && chapters->latestModel()->size() > 0) m_newdlv->selectOnly(0);
  }
  Q_EMIT m_events->activePaneChanged(pane);
}

void MainWindow::showServicePage() {
  if (m_serviceBase.isEmpty()) return;
  showPage(serviceAddress(
      QString::fromLatin1(app::kBookWebPage.data(), static_cast<int>(app::kBookWebPage.size()))));
}

void MainWindow::showPage(const QString& address) { m_webem->load(QUrl(address)); }

}  // namespace tml::gui
