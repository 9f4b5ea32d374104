#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>

#include "app/command_ids.h"
#include "library/library_types.h"

class QAction;
class QLabel;
class QSlider;
class QTreeView;
class QWidget;

namespace tml::app {
class StartupSequence;
}
namespace tml::fs {
class AppPaths;
}
namespace tml::library {
class LibraryDb;
}
namespace tml::rules {
class SiteRuleStore;
}
namespace tml::settings {
class SettingsTable;
}

namespace tml::gui {

struct ShelfNode;

// The book open in the pane "当前阅读"; id 0 when none is.
struct CurrentBook {
  library::Id id = 0;
  QString name;
  ShelfNode* node = nullptr;
  bool isOpen() const { return id != 0; }
};

// The dialogs that hideforms closes, in the order it closes them. Windows of
// features register themselves at their place with registerDialog.
enum class DialogSlot {
  AddBook,
  SearchRules,
  Login,
  Category,
  Options,
  ReadTemplate,
  ChapterEditor,
  About,
  ResizeOutline,
  SkinManager,
  NetShelf,
  ChapterAttributes,
  Close,
  Question,
  Notice,
  Count
};

// What happens to the library and the window, for every feature that wants
// to follow it. Whoever changes the library emits the matching signal after
// the change is stored.
class ShellEvents : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 Q_SIGNALS:
  void bookAdded(qint64 bookId);
  // Name, address, category, author or read state of the book changed.
  void bookChanged(qint64 bookId);
  // Sent (connect directly) just before the book is deleted: whatever still
  // works on it (its download, reading it aloud) stops now.
  void bookDeleting(qint64 bookId);
  void bookDeleted(qint64 bookId);
  // Chapters were added, deleted, reordered, renamed or marked.
  void chaptersChanged(qint64 bookId);
  // One chapter's read mark changed (zjrschange): the lists mark the row and
  // the bookshelf steps the book's count without reading the library again.
  // Not followed by chaptersChanged.
  void chapterReadChanged(qint64 bookId, qint64 zhangjieId, bool read);
  void downloadStateChanged(qint64 bookId, bool running);
  void currentBookChanged(qint64 bookId);
  void activePaneChanged(int pane);
  void startupFinished();
  // The boss key is hiding the whole program (reading aloud may pause).
  void bossHiding();
  // The options dialog stored new options; whoever applies options (the
  // window's hot keys and close dialog, the caption) applies them now. Sent
  // while the options file is write-protected.
  void settingsApplied();
};

// The one interface through which a feature (src/gui/<feature>) uses the
// main window. A feature never reaches another feature's widgets; features
// that work together are handed each other's objects when installed.
class FeatureShell {
 public:
  virtual ~FeatureShell() = default;

  // The parent of the feature's windows.
  virtual QWidget* window() = 0;
  virtual ShellEvents& events() = 0;

  // Message windows: the only way the program shows a message.
  virtual void tsxx(const QString& text) = 0;
  virtual bool qrxx(const QString& text) = 0;
  // The status line under the panes: field 0 is the short left one, field 1
  // the rest. The line shows while any field holds text.
  virtual void setStatusText(int field, const QString& text) = 0;

  virtual const CurrentBook& currentBook() const = 0;
  // viewbook's window part: makes the book current and shows the tab
  // "当前阅读" with its name (it does not switch panes).
  virtual void setCurrentBook(library::Id id, const QString& name, ShelfNode* node) = 0;
  virtual int activepane() const = 0;
  // Switches to a pane (app::ShelfPane ... app::ReadingPane) as its tab does.
  virtual void showPane(int pane) = 0;

  // The library connection of the user-interface thread; null when it could
  // not be opened (or before the deferred start-up steps ran).
  virtual library::LibraryDb* db() const = 0;
  virtual settings::SettingsTable& settings() = 0;
  virtual const fs::AppPaths& paths() const = 0;
  virtual rules::SiteRuleStore& siteRules() = 0;
  virtual QString serviceAddress(const QString& page) const = 0;
  virtual app::StartupSequence& startupSequence() = 0;

  virtual QAction* command(Command c) const = 0;
  // Enables the command and runs work when it is triggered, as long as
  // context lives.
  QAction* provide(Command c, QObject* context, std::function<void()> work);
  virtual void registerDialog(DialogSlot slot, QWidget* dialog) = 0;

  // Places in the window that belong to one feature.
  virtual QString searchKey() const = 0;               // the title row's search box
  virtual void setTitleText(const QString& text) = 0;  // the title row's label
  virtual QSlider* volumeSlider() = 0;                 // bottom bar, speech
  virtual QLabel* speechStatusLabel() = 0;             // bottom bar, speech
  // The caption window: hidden with the program, shown again with it when
  // showcaption is "1".
  virtual void setCaptionWindow(QWidget* caption) = 0;
  virtual QTreeView* rankingsView() = 0;               // left pane of "小说榜单", account
  virtual QLabel* noticeLabel() = 0;                   // bottom bar's notice line, account
  // Shows an address in the embedded browser (the rankings pages), account.
  virtual void showPage(const QString& address) = 0;
  // The title band's look from the skin, skins: the title, the search box
  // and the pane tabs in the text colour on the panel colour, the tabs flat
  // in the frame colour. An invalid text colour gives the plain look back.
  struct ChromeLook {
    QColor text, frame, panel;
  };
  virtual void setChromeLook(const ChromeLook& look) = 0;
};

}  // namespace tml::gui
