#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "library/library_types.h"
#include "rules/site_rule.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::gui {

// Reads a book's table of contents again beside the window ("同步网络顺序",
// "章节名称及分卷名称"). The fetch runs on a thread of its own over copies of
// what it needs (book id, address, rule, options), so nothing it reads can
// change or go away meanwhile; its page comes back on the window's thread.
// Cancelling, or destroying the object, ends the fetch at once: the program
// never waits for a slow website's read time-out.
class TocRefetch : public QObject {
  Q_OBJECT
 public:
  struct Page {
    library::Id bookId = 0;
    std::string muluUrl;
    std::string text;     // the table of contents as fetchToc gives it; empty on failure
    std::string webpath;  // the page's folder, for the rule templates
    bool cancelled = false;
  };
  using Done = std::function<void(const Page&)>;

  explicit TocRefetch(QObject* parent = nullptr);
  ~TocRefetch() override;

  bool busy() const { return m_busy; }
  library::Id bookId() const { return m_bookId; }
  // Starts a fetch; refused (false) while one runs. done runs on this
  // object's thread once the fetch ends, unless it was cancelled first.
  bool start(library::Id bookId, std::string muluUrl, rules::SiteRule rule,
             std::unique_ptr<settings::SettingsTable> options, Done done);
  // Ends the running fetch without its done; busy() is false at once.
  void cancel();

 Q_SIGNALS:
  // busy() changed.
  void busyChanged(bool busy);

 private:
  void finish(std::uint64_t run, Page page);
  void joinWorker();

  std::thread m_worker;
  std::shared_ptr<std::atomic<bool>> m_stop;
  std::uint64_t m_run = 0;
  bool m_busy = false;
  library::Id m_bookId = 0;
  Done m_done;
};

}  // namespace tml::gui
