#pragma once

#include <QString>
#include <optional>

namespace tml::gui {

// Every command of the menus, toolbar, title row and bottom bar. Features
// name commands by these constants, so a misspelt command does not compile.
enum class Command {
  // title row
  quickSearch,
  feedback,
  skinSwitch,
  mainMenu,
  minimize,
  maximize,
  closeb,
  // main menu
  login,
  logout,
  netShelf,
  uploadShelf,
  downloadShelf,
  clearNetShelf,
  options,
  searchConfig,
  readTemplate,
  skins,
  timer,
  website,
  problemReport,
  guide,
  speechGuide,
  checkUpdate,
  about,
  quit,
  // bookshelf menu
  newBook,
  bookProperties,
  visitBookUrl,
  deleteBook,
  newCategory,
  editCategory,
  deleteCategory,
  readNovel,
  readAloudFirst,
  readAloudUnread,
  downloadUpdates,
  updateAll,
  stopUpdate,
  makeEbook,
  uploadBook,
  // chapter menu
  selectAll,
  selectInvert,
  selectRead,
  selectUnread,
  selectAbove,
  selectVolume,
  markRead,
  markUnread,
  markAllRead,
  markAllUnread,
  markAboveRead,
  jumpNoread,
  jumpPrev,
  jumpNext,
  jumpFirst,
  jumpEnd,
  sortByName,
  sortByTime,
  sortByUrl,
  syncOrder,
  moveLock,
  blankOnly,
  visitChapterUrl,
  toTraditional,
  toSimplified,
  unicodeToHan,
  editChapter,
  chapterAttributes,
  newChapter,
  insertChapter,
  importFile,
  redownloadSelected,
  redownloadBlank,
  redownloadNames,
  speakChapter,
  deleteChapters,
  // toolbar buttons that are not menu commands
  refresh,
  updateAllBar,
  makeEbookBar,
  newBookBar,
  bookPropertiesBar,
  uploadCurrent,
  update,
  readBook,
  firstUnread,
  prevChapter,
  nextChapter,
  readAloud,
  bookmarks,
  filters,
  config,
  // bottom bar
  speechPlayPause,
  speechStop,
  speechPrev,
  speechNext,
  speechLocalFile,
  captionToggle,
  captionLock,
  speechSettings,
  volumeToggle,
  Count
};

struct CommandInfo {
  const char* id;       // stable English id, also the action's object name
  const char* caption;  // the menu caption
  bool enabled;         // false: the feature that does the work is not installed yet
};

const CommandInfo& commandInfo(Command c);
// The command with this stable id, for tests and saved names.
std::optional<Command> commandById(const QString& id);

}  // namespace tml::gui
