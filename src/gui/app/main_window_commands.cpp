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

struct CommandDef {
  const char* id;
  const char* caption;
  bool enabled;  // false: the feature that does the work is not built yet
};

// Every command of the menus, toolbar, title row and bottom bar.
constexpr CommandDef kCommands[] = {
    // title row
    {"quickSearch", "搜索", false},
    {"feedback", "意见反馈", true},
    {"skinSwitch", "皮肤切换", false},
    {"mainMenu", "主菜单", true},
    {"minimize", "最小化", true},
    {"maximize", "最大化", true},
    {"closeb", "关闭", true},
    // main menu
    {"login", "用户登录", false},
    {"netShelf", "访问网络书架", false},
    {"uploadShelf", "上传本地书架", false},
    {"downloadShelf", "下载网络书架", false},
    {"clearNetShelf", "清空网络书架", false},
    {"options", "系统配置", false},
    {"searchConfig", "搜索配置", false},
    {"readTemplate", "阅读模板", false},
    {"skins", "皮肤管理", false},
    {"timer", "定时设置", false},
    {"website", "官方网站", true},
    {"problemReport", "问题反馈", true},
    {"guide", "使用指南", true},
    {"speechGuide", "中文朗读", true},
    {"checkUpdate", "检测更新", false},
    {"about", "关于", true},
    {"quit", "退出", true},
    // bookshelf menu
    {"newBook", "新增小说", false},
    {"bookProperties", "小说属性", false},
    {"visitBookUrl", "访问网页", true},
    {"deleteBook", "删除小说", true},
    {"newCategory", "新增分类", true},
    {"editCategory", "修改分类", true},
    {"deleteCategory", "删除分类", true},
    {"readNovel", "阅读小说", false},
    {"readAloudFirst", "从第一章节朗读", false},
    {"readAloudUnread", "从未读章节朗读", false},
    {"downloadUpdates", "下载更新", false},
    {"updateAll", "更新全部", false},
    {"stopUpdate", "停止更新", false},
    {"makeEbook", "制作电子书", false},
    {"uploadBook", "上传小说", false},
    // chapter menu
    {"selectAll", "全选", true},
    {"selectInvert", "反选", true},
    {"selectRead", "选择所有已读章节", true},
    {"selectUnread", "选择所有未读章节", true},
    {"selectAbove", "选择此章以上所有章节", true},
    {"selectVolume", "选择本分卷所有章节", true},
    {"markRead", "标记为已读", true},
    {"markUnread", "标记为未读", true},
    {"markAllRead", "全部标记为已读", true},
    {"markAllUnread", "全部标记为未读", true},
    {"markAboveRead", "此章以上章节标记为已读", true},
    {"jumpNoread", "跳转至未读章节", false},
    {"jumpPrev", "跳转至上一章", false},
    {"jumpNext", "跳转至下一章", false},
    {"jumpFirst", "跳转至第一章", false},
    {"jumpEnd", "跳转至最后一章", false},
    {"sortByName", "按章节名称", true},
    {"sortByTime", "按下载时间", true},
    {"sortByUrl", "按下载地址", true},
    {"syncOrder", "同步网络顺序", false},
    {"moveLock", "移动锁定", true},
    {"visitChapterUrl", "访问章节地址", true},
    {"toTraditional", "转换为繁体", false},
    {"toSimplified", "转换为简体", false},
    {"unicodeToHan", "Unicode码转换为汉字", false},
    {"editChapter", "编辑章节内容", false},
    {"chapterAttributes", "编辑章节属性", false},
    {"newChapter", "新增章节", false},
    {"insertChapter", "插入章节", false},
    {"importFile", "导入本地文件", false},
    {"redownloadSelected", "选中章节", false},
    {"redownloadBlank", "空白章节", false},
    {"redownloadNames", "章节名称及分卷名称", false},
    {"speakChapter", "语音朗读", false},
    {"deleteChapters", "删除", true},
    // toolbar buttons that are not menu commands
    {"refresh", "刷新", true},
    {"updateAllBar", "更新全部", false},
    {"makeEbookBar", "制电子书", false},
    {"newBookBar", "新增小说", false},
    {"bookPropertiesBar", "小说属性", false},
    {"uploadCurrent", "上传", false},
    {"update", "更新", false},
    {"readBook", "阅读本书", false},
    {"firstUnread", "未读章节", false},
    {"prevChapter", "上一章", false},
    {"nextChapter", "下一章", false},
    {"readAloud", "朗读", false},
    {"bookmarks", "书签", false},
    {"filters", "过滤", false},
    {"config", "配置", true},
    // bottom bar
    {"speechPlayPause", "开始/暂停 朗读", false},
    {"speechStop", "停止朗读", false},
    {"speechPrev", "朗读上一章", false},
    {"speechNext", "朗读下一章", false},
    {"speechLocalFile", "朗读本地文件", false},
    {"captionToggle", "显示/隐藏 朗读字幕", false},
    {"captionLock", "锁定/解锁 朗读字幕", false},
    {"speechSettings", "朗读配置", false},
    {"volumeToggle", "朗读音量", true},
};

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
  for (const auto& c : kCommands)
    m_commands->add(QString::fromLatin1(c.id), QString::fromUtf8(c.caption), c.enabled);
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
  add(mainMenu, {"login", nullptr, "netShelf", "uploadShelf", "downloadShelf", "clearNetShelf", nullptr});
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
  on("maximize", [this] {
    if (isMaximized())
      showNormal();
    else
      showMaximized();
  });
  on("closeb", [this] { closeb(); });
  on("volumeToggle", [this] { m_voicevolume->setVisible(m_voicevolume->isHidden()); });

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
