#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/about_dialog.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "app/service_address.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_view.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_view.h"

namespace tml::gui {

namespace {


struct ToolDef {
  const char* caption;
  const char* id;
  int tag;
};

// The toolbar in its order; the Tag's digits say in which panes a button shows.
constexpr ToolDef kToolbar[] = {
    {"用户登录", "login", 11111},
    {"网络书架", "netShelf", 11000},
    {"上传书架", "uploadShelf", 11000},
    {"下载书架", "downloadShelf", 11000},
    {"更新全部", "updateAllBar", 11000},
    {"刷新", "refresh", 10111},
    {"制电子书", "makeEbookBar", 11001},
    {"新增小说", "newBookBar", 11000},
    {"小说属性", "bookPropertiesBar", 11001},
    {"删除小说", "deleteBook", 11000},
    {"上传", "uploadCurrent", 10001},
    {"更新", "update", 10001},
    {"阅读本书", "readBook", 10010},
    {"未读章节", "firstUnread", 10011},
    {"上一章", "prevChapter", 10011},
    {"下一章", "nextChapter", 10011},
    {"朗读", "readAloud", 10011},
    {"书签", "bookmarks", 10001},
    {"过滤", "filters", 10001},
    {"配置", "config", 11111},
};

}  // namespace

void MainWindow::buildCommands() {
  m_commands = new CommandTable(this);
  QStyle* st = style();
  const std::pair<const char*, QStyle::StandardPixmap> icons[] = {
      {"speechPlayPause", QStyle::SP_MediaPlay},        {"speechStop", QStyle::SP_MediaStop},
      {"speechPrev", QStyle::SP_MediaSeekBackward},     {"speechNext", QStyle::SP_MediaSeekForward},
      {"speechLocalFile", QStyle::SP_DialogOpenButton}, {"captionToggle", QStyle::SP_TitleBarNormalButton},
      {"captionLock", QStyle::SP_DialogApplyButton},    {"speechSettings", QStyle::SP_FileDialogDetailedView},
      {"volumeToggle", QStyle::SP_MediaVolume},         {"updateAll", QStyle::SP_BrowserReload}};
  for (const auto& [id, pm] : icons) command(QString::fromLatin1(id))->setIcon(st->standardIcon(pm));
  command(QStringLiteral("captionLock"))->setCheckable(true);
  command(QStringLiteral("moveLock"))->setCheckable(true);
  command(QStringLiteral("moveLock"))->setChecked(true);
}

void MainWindow::buildToolbar() {
  m_topbar = new QToolBar(this);
  m_topbar->setObjectName(QStringLiteral("topbar"));
  m_topbar->setMovable(false);
  m_topbar->setFloatable(false);
  m_topbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const auto& t : kToolbar) {
    auto* b = new QToolButton(m_topbar);
    b->setObjectName(QStringLiteral("topbar.") + QString::fromLatin1(t.id));
    // Buttons show the icon text, so a toolbar caption may differ from the
    // menu entry of the same command.
    command(QString::fromLatin1(t.id))->setIconText(QString::fromUtf8(t.caption));
    b->setDefaultAction(command(QString::fromLatin1(t.id)));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setProperty("tag", t.tag);
    QAction* holder = m_topbar->addWidget(b);
    b->setProperty("holder", QVariant::fromValue(holder));
    // The toolbar's holder action passes its own enabled state to the button
    // whenever it changes (showbar hides and shows it), so it must follow the
    // command.
    QAction* cmd = command(QString::fromLatin1(t.id));
    holder->setEnabled(cmd->isEnabled());
    connect(cmd, &QAction::changed, holder, [holder, cmd] { holder->setEnabled(cmd->isEnabled()); });
    m_toolButtons << b;
  }
}

void MainWindow::buildMenus() {
  auto cmd = [this](const char* id) { return command(QString::fromLatin1(id)); };
  auto add = [&](QMenu* m, std::initializer_list<const char*> ids) {
    for (const char* id : ids) {
      if (id)
        m->addAction(cmd(id));
      else
        m->addSeparator();
    }
  };
  auto* configMenu = new QMenu(QStringLiteral("配置"), this);
  add(configMenu, {"options", "searchConfig", "readTemplate", "skins", "timer"});

  auto* mainMenu = new QMenu(QStringLiteral("主菜单"), this);
  mainMenu->setObjectName(QStringLiteral("mainMenu"));
  add(mainMenu, {"login", "logout", nullptr, "netShelf", "uploadShelf", "downloadShelf", "clearNetShelf", nullptr});
  mainMenu->addMenu(configMenu);
  add(mainMenu, {nullptr, "website", "problemReport", "guide", "speechGuide", nullptr, "checkUpdate", "about",
                 nullptr, "quit"});
  cmd("mainMenu")->setMenu(mainMenu);
  cmd("config")->setMenu(configMenu);
  for (QToolButton* b : m_toolButtons)
    if (b->defaultAction() == cmd("config")) b->setPopupMode(QToolButton::InstantPopup);

  auto* shelfMenu = new QMenu(this);
  shelfMenu->setObjectName(QStringLiteral("bookshelfMenu"));
  add(shelfMenu, {"newBook", "bookProperties", "visitBookUrl", "deleteBook", nullptr, "newCategory",
                  "editCategory", "deleteCategory", nullptr, "readNovel"});
  add(shelfMenu->addMenu(QStringLiteral("朗读小说")), {"readAloudFirst", "readAloudUnread"});
  add(shelfMenu, {nullptr, "downloadUpdates", "updateAll", "stopUpdate", nullptr, "makeEbook", nullptr,
                  "uploadBook", "netShelf", "uploadShelf", "downloadShelf"});
  connect(m_booktree, &QWidget::customContextMenuRequested, this,
          [this, shelfMenu](const QPoint& p) { shelfMenu->popup(m_booktree->viewport()->mapToGlobal(p)); });

  auto* chapterMenu = new QMenu(this);
  chapterMenu->setObjectName(QStringLiteral("chapterMenu"));
  add(chapterMenu->addMenu(QStringLiteral("选择")),
      {"selectAll", "selectInvert", "selectRead", "selectUnread", "selectAbove", "selectVolume"});
  add(chapterMenu->addMenu(QStringLiteral("标记")),
      {"markRead", "markUnread", "markAllRead", "markAllUnread", "markAboveRead"});
  add(chapterMenu->addMenu(QStringLiteral("跳转")),
      {"jumpNoread", "jumpPrev", "jumpNext", "jumpFirst", "jumpEnd"});
  add(chapterMenu->addMenu(QStringLiteral("章节排序")),
      {"sortByName", "sortByTime", "sortByUrl", nullptr, "syncOrder"});
  add(chapterMenu, {"moveLock", "visitChapterUrl", nullptr});
  add(chapterMenu->addMenu(QStringLiteral("编码")), {"toTraditional", "toSimplified", "unicodeToHan"});
  add(chapterMenu->addMenu(QStringLiteral("编辑")), {"editChapter", "chapterAttributes"});
  add(chapterMenu->addMenu(QStringLiteral("添加章节")), {"newChapter", "insertChapter"});
  add(chapterMenu, {"importFile"});
  add(chapterMenu->addMenu(QStringLiteral("重新下载")),
      {"redownloadSelected", "redownloadBlank", "redownloadNames"});
  add(chapterMenu, {"speakChapter", nullptr, "deleteChapters"});
  connect(m_mululv, &QWidget::customContextMenuRequested, this,
          [this, chapterMenu](const QPoint& p) { chapterMenu->popup(m_mululv->viewport()->mapToGlobal(p)); });
}

void MainWindow::wireCommands() {
  auto on = [this](const char* id, auto fn) {
    connect(command(QString::fromLatin1(id)), &QAction::triggered, this, fn);
  };
  auto page = [this](std::string_view p) {
    return
        [this, p] { openInBrowser(m_serviceBase + QString::fromUtf8(p.data(), static_cast<int>(p.size()))); };
  };
  on("feedback", page(app::kFeedbackPage));
  on("problemReport", page(app::kFeedbackPage));
  on("guide", page(app::kGuidePage));
  on("speechGuide", page(app::kSpeechPage));
  on("website", [this] { openInBrowser(m_serviceBase); });
  on("about", [this] { m_aboutDialog->exec(); });
  on("quit", [this] { endProgram(); });
  on("minimize", [this] { showMinimized(); });
  on("closeb", [this] { closeb(); });

  BookshelfController* shelf = m_bookshelf;
  on("newBook", [shelf] { shelf->newBookCommand(); });
  // The toolbar's button adds a book without a preset category.
  on("newBookBar", [shelf] {
    if (shelf->openAddBook) shelf->openAddBook(QString());
  });
  on("bookProperties", [shelf] { shelf->bookshuxing(shelf->selectedNode()); });
  on("bookPropertiesBar", [this, shelf] {
    shelf->bookshuxing(m_activepane == app::ReadingPane && m_currentBook.isOpen() ? m_currentBook.node
                                                                                  : shelf->selectedNode());
  });
  on("visitBookUrl", [shelf] { shelf->bookviewurl(shelf->selectedNode()); });
  on("deleteBook", [shelf] { shelf->delebook(shelf->selectedNode(), false); });
  on("newCategory", [shelf] { shelf->newCategory(); });
  on("editCategory", [shelf] { shelf->editCategory(); });
  on("deleteCategory", [shelf] { shelf->deleteCategory(); });

  ChapterListController* ch = m_chapters;
  on("selectAll", [ch] { ch->selectAll(); });
  on("selectInvert", [ch] { ch->selectInvert(); });
  on("selectRead", [ch] { ch->selectByReadState(true); });
  on("selectUnread", [ch] { ch->selectByReadState(false); });
  on("selectAbove", [ch] { ch->selectAbove(); });
  on("selectVolume", [ch] { ch->selectVolume(); });
  on("markRead", [ch] { ch->mulubiaoj(0); });
  on("markUnread", [ch] { ch->mulubiaoj(1); });
  on("markAboveRead", [ch] { ch->mulubiaoj(2); });
  on("markAllRead", [ch] { ch->mulubiaoj(3); });
  on("markAllUnread", [ch] { ch->mulubiaoj(4); });
  on("sortByName", [ch] { ch->zjpaix(1); });
  on("sortByTime", [ch] { ch->zjpaix(2); });
  on("sortByUrl", [ch] { ch->zjpaix(3); });
  connect(command(QStringLiteral("moveLock")), &QAction::toggled, ch, &ChapterListController::setMoveLock);
  on("visitChapterUrl", [ch] { ch->visitChapterUrl(); });
  on("deleteChapters", [ch] { ch->zjdel(); });
  on("refresh", [this, ch] { ch->refresh(m_activepane); });
}

}  // namespace tml::gui
