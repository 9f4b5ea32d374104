#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/close_policy.h"
#include "app/feature_shell.h"
#include "app/pane_rules.h"
#include "app/panes.h"
#include "app/startup_sequence.h"
#include "fs/app_paths.h"
#include "library/library_types.h"

class QLabel;
class QUrl;
class QLineEdit;
class QSlider;
class QStackedWidget;
class QStatusBar;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QWebEngineView;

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

class AboutDialog;
class BookshelfController;
class BookshelfView;
class ChapterListController;
class ChapterView;
class CloseDialog;
class CommandTable;
class GlobalHotKeys;
class MessageWindow;
class TrayController;
class WebPage;
class MainWindow : public QMainWindow, public FeatureShell {
  Q_OBJECT
 public:
  struct Options {
    fs::AppPaths paths{std::filesystem::path()};
    std::filesystem::path executable;    // the program's full path (autostart entry)
    std::filesystem::path autostartDir;  // empty: autostart is left alone
    std::filesystem::path keyFile;       // protects the proxy password
    bool systemHotKeys = true;           // tests run without grabbing the keyboard
    bool showTray = true;
    // installFeatures at the end of construction; tests of the window's own
    // parts leave the other features out.
    bool withFeatures = true;
  };

  explicit MainWindow(Options options, QWidget* parent = nullptr);
  ~MainWindow() override;

  // --- the feature shell ---
  QWidget* window() override { return this; }
  ShellEvents& events() override { return *m_events; }
  void tsxx(const QString& text) override;
  bool qrxx(const QString& text) override;
  void setStatusText(int field, const QString& text) override;
  const CurrentBook& currentBook() const override { return m_currentBook; }
  // Opening a book (viewbook) sets CurrentBook and shows the tab "当前阅读"
  // with the book's name.
  void setCurrentBook(library::Id id, const QString& name, ShelfNode* node) override;
  int activepane() const override { return m_activepane; }
  void showPane(int pane) override { topbpClick(pane); }
  library::LibraryDb* db() const override { return m_db.get(); }
  settings::SettingsTable& settings() override { return *m_settings; }
  const fs::AppPaths& paths() const override { return m_options.paths; }
  // The site rules loaded at start-up (empty until then).
  rules::SiteRuleStore& siteRules() override { return *m_siteRules; }
  QString serviceAddress(const QString& page) const override { return m_serviceBase + page; }
  app::StartupSequence& startupSequence() override { return m_startup; }
  QAction* command(Command c) const override;
  void registerDialog(DialogSlot slot, QWidget* dialog) override;
  QString searchKey() const override;
  void setTitleText(const QString& text) override;
  void setChromeLook(const ChromeLook& look) override;
  QSlider* volumeSlider() override { return m_voicevolume; }
  QLabel* speechStatusLabel() override { return m_nowreadxx; }
  QTreeView* rankingsView() override { return m_toptree; }
  QLabel* noticeLabel() override { return m_txtadvlab; }
  void showPage(const QString& address) override;

  // By stable English id, for tests; null for an unknown id.
  QAction* command(const QString& id) const {
    const auto c = commandById(id);
    return c ? command(*c) : nullptr;
  }
  QString serviceBaseUrl() const { return m_serviceBase; }

  // The panes, for installFeatures (which hands them to the features that
  // work with them) and for tests.
  const Panes& panes() const { return m_panes; }
  QToolButton* tabButton(int pane) const { return m_tabs[static_cast<size_t>(pane - 1)]; }
  // The toolbar buttons with their Tags, in toolbar order.
  QList<QToolButton*> toolbarButtons() const;
  GlobalHotKeys* hotKeys() const { return m_hotKeys; }
  TrayController* tray() const { return m_tray; }
  CloseDialog* closeDialog() const { return m_closeDialog; }
  MessageWindow* noticeWindow() const { return m_tsform; }
  MessageWindow* questionWindow() const { return m_qrform; }

  // Panes and toolbar.
  void showbar(int n);
  void topbpClick(int pane);

  // The whole program.
  void showforms();
  void hideforms();
  void bossKey();
  bool bosshidden() const { return m_bosshidden; }
  void hotKeyActivated(int id);
  bool newhotkey(int id, const QString& text);
  // usesetx: applies what the options dialog changed (autorun, the three hot
  // keys, the caption lock) without writing anything back.
  void usesetx();
  void closeb();
  // closeset: the close dialog's choices from the options and from whether
  // there is a tray now; also after the options dialog is confirmed.
  void closeset();
  void endProgram();
  QWidget* registeredDialog(DialogSlot slot) const { return m_dialogs[static_cast<size_t>(slot)]; }
  void setCaptionWindow(QWidget* caption) override { m_caption = caption; }
  // Ends the program; tests replace it to watch the program end.
  std::function<void()> quitProgram;
  // Whether the desktop has a system tray that shows our icon, asked whenever
  // the window is closed; tests replace it.
  std::function<bool()> trayAvailable;
  // The deferred start-up steps (first tick of txtadvtime); public for tests
  // that do not wait for the timer.
  void runDeferredSteps();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Shows the message in window, or in a window of its own when that one is
  // already open.
  bool showMessage(MessageWindow* window, const QString& text);
  void buildLayout();
  QWidget* buildTitleRow();
  QWidget* buildTabRow();
  QWidget* buildBottomBar();
  void buildCommands();
  void buildToolbar();
  void buildMenus();
  void wireCommands();
  void useset();
  void txtadvtimeTick();
  void connectioncreat();
  void showServicePage();
  void confirmClose(const app::CloseState& state);
  // delbcheckvm: forget CurrentBook when its book is deleted.
  void delbcheckvm(library::Id bookId);

  Options m_options;
  std::unique_ptr<settings::SettingsTable> m_settings;
  std::unique_ptr<library::LibraryDb> m_db;
  std::unique_ptr<rules::SiteRuleStore> m_siteRules;
  QString m_serviceBase;
  app::StartupSequence m_startup;

  ShellEvents* m_events = nullptr;
  CommandTable* m_commands = nullptr;
  QWidget* m_titleRow = nullptr;
  QWidget* m_tabRow = nullptr;
  QLabel* m_titlel = nullptr;
  QLineEdit* m_skey = nullptr;
  std::array<QToolButton*, 4> m_tabs{};
  QToolBar* m_topbar = nullptr;
  QList<QToolButton*> m_toolButtons;
  QSplitter* m_split = nullptr;
  QStackedWidget* m_lists = nullptr;
  BookshelfView* m_booktree = nullptr;
  QTreeView* m_toptree = nullptr;
  ChapterView* m_newdlv = nullptr;
  ChapterView* m_mululv = nullptr;
  QWebEngineView* m_webem = nullptr;
  QStatusBar* m_downsb = nullptr;
  QList<QLabel*> m_statusFields;
  QSlider* m_voicevolume = nullptr;
  QLabel* m_nowreadxx = nullptr;
  QLabel* m_txtadvlab = nullptr;
  QTimer* m_txtadvtime = nullptr;

  Panes m_panes;
  GlobalHotKeys* m_hotKeys = nullptr;
  TrayController* m_tray = nullptr;
  MessageWindow* m_tsform = nullptr;
  MessageWindow* m_qrform = nullptr;
  CloseDialog* m_closeDialog = nullptr;
  AboutDialog* m_aboutDialog = nullptr;
  std::array<QPointer<QWidget>, static_cast<size_t>(DialogSlot::Count)> m_dialogs;
  QPointer<QWidget> m_caption;

  int m_activepane = app::NoPane;
  bool m_bosshidden = false;
  bool m_ending = false;
  CurrentBook m_currentBook;
};

}  // namespace tml::gui
