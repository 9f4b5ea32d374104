#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "download/blank_report.h"
#include "download/downloader.h"

class QTimer;

namespace tml::library {
class LibraryDb;
}
namespace tml::settings {
class SettingsTable;
}

namespace tml::gui {

class BookshelfController;
class ChapterListController;
class FeatureShell;
class TocRefetch;
struct ShelfNode;

// The download worker seen from the window: starting it for a book, the
// status line, the toolbar buttons that turn into stop buttons, update all
// over the bookshelf, and the chapter commands that read the website again.
// Worker events arrive through queued calls, in the order the worker sent
// them; those of a stopped worker are dropped. It announces every start and
// end (downloadStateChanged) and the chapters a worker changed
// (chaptersChanged); a new book starts downloading when nothing else runs.
class DownloadController : public QObject {
  Q_OBJECT
 public:
  DownloadController(FeatureShell& shell, BookshelfController* bookshelf, ChapterListController* chapters,
                     QObject* parent);
  ~DownloadController() override;

  bool running() const { return m_downloader->running(); }
  // A table of contents is being read again for one of the chapter commands.
  bool refetching() const;
  // Starts a worker for a book node (refused while one runs).
  bool startdown(ShelfNode* node, download::DownMode mode);
  void stopdown();
  // Update all: downindex 0 and the timer on.
  void startUpdateAll();
  bool updateAllActive() const;

 private:
  class Events;
  void wireCommands();
  void onStatus(download::WorkerId id, const QString& text);
  void onBlank(download::WorkerId id, library::Id zhangjieId, download::BlankReason reason);
  void onFinished(download::WorkerId id);
  void enddownWindow(const download::DownloadJob& job);
  void setButtons(bool running);
  void downtimeTimer();
  void syncOrder();
  void rereadNames();
  bool needIdle();
  // Starts reading the open book's table of contents again beside the window;
  // apply then works on the page, for the same book even when another one is
  // open by then. False when the book or its site rule is missing.
  bool refetchToc(std::function<void(const rules::RuleContext& context, const std::string& page,
                                     const rules::SiteRule& rule, library::LibraryDb& db)>
                      apply);
  void setRefetchCommands(bool busy);
  std::unique_ptr<settings::SettingsTable> copyOptions() const;

  FeatureShell& m_shell;
  BookshelfController* m_bookshelf;
  ChapterListController* m_chapters;
  // The worker outlives nothing of the window's: it reads its own copy of the
  // options (proxy entries) and of the site rules, both refreshed at each start.
  std::unique_ptr<settings::SettingsTable> m_settings;
  std::unique_ptr<rules::SiteRuleStore> m_rules;
  std::unique_ptr<Events> m_events;
  std::unique_ptr<download::Downloader> m_downloader;
  TocRefetch* m_refetch;
  // Why the current job's chapters stayed blank; shown when the job ends.
  download::BlankReport m_report;
  QTimer* m_downtime;
  std::size_t m_downindex = 0;
};

}  // namespace tml::gui
