#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "download/downloader.h"

class QTimer;

namespace tml::settings {
class SettingsTable;
}

namespace tml::gui {

class MainWindow;
struct ShelfNode;

// The download worker seen from the window: starting it for a book, the
// status bar downsb, the toolbar buttons that turn into stop buttons, the
// updating icon, update all over the bookshelf, and the chapter commands
// that read the website again. Worker events arrive through queued calls,
// in the order the worker sent them; those of a stopped worker are dropped.
class DownloadController : public QObject {
  Q_OBJECT
 public:
  explicit DownloadController(MainWindow& window);
  ~DownloadController() override;

  bool running() const { return m_downloader->running(); }
  // Starts a worker for a book node (refused while one runs).
  bool startdown(ShelfNode* node, download::DownMode mode);
  void stopdown();
  // Update all: downindex 0 and the timer on.
  void startUpdateAll();
  bool updateAllActive() const;

 Q_SIGNALS:
  // A worker ended (by itself or stopped) and the window is idle again.
  void downloadEnded(qint64 bookId);

 private:
  class Events;
  void onStatus(download::WorkerId id, const QString& text);
  void onFinished(download::WorkerId id);
  void enddownWindow(const download::DownloadJob& job);
  void setButtons(bool running);
  void downtimeTimer();
  void syncOrder();
  void rereadNames();
  bool needIdle();
  std::string fetchTocPage(const QString& muluurl, const rules::SiteRule& rule, rules::RuleContext& context);

  MainWindow& m_window;
  // The worker outlives nothing of the window's: it reads its own copy of the
  // options (proxy entries) and of the site rules, both refreshed at each start.
  std::unique_ptr<settings::SettingsTable> m_settings;
  std::unique_ptr<rules::SiteRuleStore> m_rules;
  std::unique_ptr<Events> m_events;
  std::unique_ptr<download::Downloader> m_downloader;
  QTimer* m_downtime;
  std::size_t m_downindex = 0;
};

}  // namespace tml::gui
