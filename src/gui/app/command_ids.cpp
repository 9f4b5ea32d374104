/*
 * Maps each Command to its stable id, menu caption and starting enabled flag through one table
 * indexed by the enum's value, and finds commands by id. The rows must follow the enum's order
 * exactly: the static_assert catches a wrong count but not two swapped rows, so a new command
 * needs its row at the same position in both.
 */
#include "app/command_ids.h"

#include <QtGlobal>
#include <array>

namespace tml::gui {

namespace {

// In the order of Command.
constexpr CommandInfo kCommands[] = {
    // title row
    {"quickSearch", "搜索", false},
    {"feedback", "意见反馈", true},
    {"skinSwitch", "皮肤切换", false},
    {"mainMenu", "主菜单", true},
    {"minimize", "最小化", true},
    {"maximize", "最大化", false},
    {"closeb", "关闭", true},
    // main menu
    {"login", "用户登录", false},
    {"logout", "退出登录", false},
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
    {"blankOnly", "只看空白章节", true},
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
    {"volumeToggle", "朗读音量", false},
};
// Breaks the build when a command is added to the enum without a row here, or a row without a
// command; Count itself has no row.
static_assert(std::size(kCommands) == static_cast<std::size_t>(Command::Count));

}  // namespace

// c must be a real command, not Count: the index is used directly, and its range is only checked
// by Q_ASSERT in debug builds.
const CommandInfo& commandInfo(Command c) {
  const auto i = static_cast<std::size_t>(c);
  Q_ASSERT(i < std::size(kCommands));
  return kCommands[i];
}

// Linear search over every row, comparing case-sensitively against the Latin-1 id; for example
// "quit" gives Command::quit, while "Quit" or an unknown id gives nullopt. The row index converts
// back to the enum because the rows follow its order.
std::optional<Command> commandById(const QString& id) {
  for (std::size_t i = 0; i < std::size(kCommands); ++i)
    if (id == QLatin1String(kCommands[i].id)) return static_cast<Command>(i);
  return std::nullopt;
}

}  // namespace tml::gui
