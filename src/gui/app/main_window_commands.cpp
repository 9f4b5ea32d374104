#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/about_dialog.h"
#include "app/browser.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "app/service_address.h"
#include "library/bookshelf_view.h"
#include "library/chapter_view.h"

namespace tml::gui {

namespace {

struct ToolDef {
  const char* caption;
  Command command;
  int tag;
};

// The toolbar in its order; the Tag's digits say in which panes a button shows.
constexpr ToolDef kToolbar[] = {
    {"用户登录", Command::login, 11111},
    {"网络书架", Command::netShelf, 11000},
    {"上传书架", Command::uploadShelf, 11000},
    {"下载书架", Command::downloadShelf, 11000},
    {"更新全部", Command::updateAllBar, 11000},
    {"刷新", Command::refresh, 10111},
    {"制电子书", Command::makeEbookBar, 11001},
    {"新增小说", Command::newBookBar, 11000},
    {"小说属性", Command::bookPropertiesBar, 11001},
    {"删除小说", Command::deleteBook, 11000},
    {"上传", Command::uploadCurrent, 10001},
    {"更新", Command::update, 10001},
    {"阅读本书", Command::readBook, 10010},
    {"未读章节", Command::firstUnread, 10011},
    {"上一章", Command::prevChapter, 10011},
    {"下一章", Command::nextChapter, 10011},
    {"朗读", Command::readAloud, 10011},
    {"书签", Command::bookmarks, 10001},
    {"过滤", Command::filters, 10001},
    {"配置", Command::config, 11111},
};

// A menu's entries; std::nullopt is a separator.
using Entries = std::initializer_list<std::optional<Command>>;
constexpr std::nullopt_t kSeparator = std::nullopt;

}  // namespace

void MainWindow::buildCommands() {
  m_commands = new CommandTable(this);
  QStyle* st = style();
  const std::pair<Command, QStyle::StandardPixmap> icons[] = {
      {Command::speechPlayPause, QStyle::SP_MediaPlay},
      {Command::speechStop, QStyle::SP_MediaStop},
      {Command::speechPrev, QStyle::SP_MediaSeekBackward},
      {Command::speechNext, QStyle::SP_MediaSeekForward},
      {Command::speechLocalFile, QStyle::SP_DialogOpenButton},
      {Command::captionToggle, QStyle::SP_TitleBarNormalButton},
      {Command::captionLock, QStyle::SP_DialogApplyButton},
      {Command::speechSettings, QStyle::SP_FileDialogDetailedView},
      {Command::volumeToggle, QStyle::SP_MediaVolume},
      {Command::updateAll, QStyle::SP_BrowserReload}};
  for (const auto& [c, pm] : icons) command(c)->setIcon(st->standardIcon(pm));
  command(Command::captionLock)->setCheckable(true);
  command(Command::moveLock)->setCheckable(true);
  command(Command::moveLock)->setChecked(true);
}

void MainWindow::buildToolbar() {
  m_topbar = new QToolBar(this);
  m_topbar->setObjectName(QStringLiteral("topbar"));
  m_topbar->setMovable(false);
  m_topbar->setFloatable(false);
  m_topbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const auto& t : kToolbar) {
    QAction* cmd = command(t.command);
    auto* b = new QToolButton(m_topbar);
    b->setObjectName(QStringLiteral("topbar.") + QString::fromLatin1(commandInfo(t.command).id));
    // Buttons show the icon text, so a toolbar caption may differ from the
    // menu entry of the same command.
    cmd->setIconText(QString::fromUtf8(t.caption));
    b->setDefaultAction(cmd);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setProperty("tag", t.tag);
    QAction* holder = m_topbar->addWidget(b);
    b->setProperty("holder", QVariant::fromValue(holder));
    // The toolbar's holder action passes its own enabled state to the button
    // whenever it changes (showbar hides and shows it), so it must follow the
    // command.
    holder->setEnabled(cmd->isEnabled());
    connect(cmd, &QAction::changed, holder, [holder, cmd] { holder->setEnabled(cmd->isEnabled()); });
    m_toolButtons << b;
  }
}

void MainWindow::buildMenus() {
  using C = Command;
  auto add = [this](QMenu* m, Entries entries) {
    for (const auto& c : entries) {
      if (c)
        m->addAction(command(*c));
      else
        m->addSeparator();
    }
  };
  auto* configMenu = new QMenu(QStringLiteral("配置"), this);
  add(configMenu, {C::options, C::searchConfig, C::readTemplate, C::skins, C::timer});

  auto* mainMenu = new QMenu(QStringLiteral("主菜单"), this);
  mainMenu->setObjectName(QStringLiteral("mainMenu"));
  add(mainMenu,
      {C::login, C::logout, kSeparator, C::netShelf, C::uploadShelf, C::downloadShelf, C::clearNetShelf, kSeparator});
  mainMenu->addMenu(configMenu);
  add(mainMenu, {kSeparator, C::website, C::problemReport, C::guide, C::speechGuide, kSeparator,
                 C::checkUpdate, C::about, kSeparator, C::quit});
  command(C::mainMenu)->setMenu(mainMenu);
  command(C::config)->setMenu(configMenu);
  for (QToolButton* b : m_toolButtons)
    if (b->defaultAction() == command(C::config)) b->setPopupMode(QToolButton::InstantPopup);

  auto* shelfMenu = new QMenu(this);
  shelfMenu->setObjectName(QStringLiteral("bookshelfMenu"));
  add(shelfMenu, {C::newBook, C::bookProperties, C::visitBookUrl, C::deleteBook, kSeparator, C::newCategory,
                  C::editCategory, C::deleteCategory, kSeparator, C::readNovel});
  add(shelfMenu->addMenu(QStringLiteral("朗读小说")), {C::readAloudFirst, C::readAloudUnread});
  add(shelfMenu, {kSeparator, C::downloadUpdates, C::updateAll, C::stopUpdate, kSeparator, C::makeEbook,
                  kSeparator, C::uploadBook, C::netShelf, C::uploadShelf, C::downloadShelf});
  connect(m_booktree, &QWidget::customContextMenuRequested, this,
          [this, shelfMenu](const QPoint& p) { shelfMenu->popup(m_booktree->viewport()->mapToGlobal(p)); });

  auto* chapterMenu = new QMenu(this);
  chapterMenu->setObjectName(QStringLiteral("chapterMenu"));
  add(chapterMenu->addMenu(QStringLiteral("选择")),
      {C::selectAll, C::selectInvert, C::selectRead, C::selectUnread, C::selectAbove, C::selectVolume});
  add(chapterMenu->addMenu(QStringLiteral("标记")),
      {C::markRead, C::markUnread, C::markAllRead, C::markAllUnread, C::markAboveRead});
  add(chapterMenu->addMenu(QStringLiteral("跳转")),
      {C::jumpNoread, C::jumpPrev, C::jumpNext, C::jumpFirst, C::jumpEnd});
  add(chapterMenu->addMenu(QStringLiteral("章节排序")),
      {C::sortByName, C::sortByTime, C::sortByUrl, kSeparator, C::syncOrder});
  add(chapterMenu, {C::moveLock, C::blankOnly, C::visitChapterUrl, kSeparator});
  add(chapterMenu->addMenu(QStringLiteral("编码")), {C::toTraditional, C::toSimplified, C::unicodeToHan});
  add(chapterMenu->addMenu(QStringLiteral("编辑")), {C::editChapter, C::chapterAttributes});
  add(chapterMenu->addMenu(QStringLiteral("添加章节")), {C::newChapter, C::insertChapter});
  add(chapterMenu, {C::importFile});
  add(chapterMenu->addMenu(QStringLiteral("重新下载")),
      {C::redownloadSelected, C::redownloadBlank, C::redownloadNames});
  add(chapterMenu, {C::speakChapter, kSeparator, C::deleteChapters});
  connect(m_mululv, &QWidget::customContextMenuRequested, this,
          [this, chapterMenu](const QPoint& p) { chapterMenu->popup(m_mululv->viewport()->mapToGlobal(p)); });
}

void MainWindow::wireCommands() {
  auto on = [this](Command c, auto fn) { connect(command(c), &QAction::triggered, this, fn); };
  auto page = [this](std::string_view p) {
    return
        [this, p] { openInBrowser(m_serviceBase + QString::fromUtf8(p.data(), static_cast<int>(p.size()))); };
  };
  on(Command::feedback, page(app::kFeedbackPage));
  on(Command::problemReport, page(app::kFeedbackPage));
  on(Command::guide, page(app::kGuidePage));
  on(Command::speechGuide, page(app::kSpeechPage));
  on(Command::website, [this] { openInBrowser(m_serviceBase); });
  on(Command::about, [this] { m_aboutDialog->exec(); });
  on(Command::quit, [this] { endProgram(); });
  on(Command::minimize, [this] { showMinimized(); });
  on(Command::closeb, [this] { closeb(); });
}

}  // namespace tml::gui
