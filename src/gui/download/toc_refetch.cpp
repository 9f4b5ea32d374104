#include "download/toc_refetch.h"

#include "download/toc_parse.h"
#include "rules/rule_context.h"
#include "settings/settings_table.h"

namespace tml::gui {

TocRefetch::TocRefetch(QObject* parent) : QObject(parent) {}

TocRefetch::~TocRefetch() {
  if (m_stop) m_stop->store(true);
  joinWorker();
}

void TocRefetch::joinWorker() {
  if (m_worker.joinable()) m_worker.join();
}

bool TocRefetch::start(library::Id bookId, std::string muluUrl, rules::SiteRule rule,
                       std::unique_ptr<settings::SettingsTable> options, Done done) {
  if (m_busy) return false;
  // A worker that was cancelled has been told to stop and ends soon.
  joinWorker();
  m_stop = std::make_shared<std::atomic<bool>>(false);
  m_busy = true;
  m_bookId = bookId;
  m_done = std::move(done);
  const std::uint64_t run = ++m_run;
  m_worker = std::thread([this, run, stop = m_stop, bookId, url = std::move(muluUrl), rule = std::move(rule),
                          options = std::move(options)]() mutable {
    rules::RuleContext context;
    context.settings = options.get();
    context.stop = stop.get();
    // Nothing waits for the page once it is cancelled: end the fetch at once
    // rather than when the site finishes sending.
    context.cancel = stop.get();
    Page page;
    page.bookId = bookId;
    page.muluUrl = url;
    page.text = download::fetchToc(context, url, rule);
    page.webpath = context.webpath;
    page.cancelled = stop->load();
    // The window's thread takes the page; when this object is gone by then,
    // Qt drops the call.
    QMetaObject::invokeMethod(
        this, [this, run, p = std::move(page)]() mutable { finish(run, std::move(p)); },
        Qt::QueuedConnection);
  });
  Q_EMIT busyChanged(true);
  return true;
}

void TocRefetch::cancel() {
  if (!m_busy) return;
  m_stop->store(true);
  m_busy = false;
  m_bookId = 0;
  m_done = nullptr;
  Q_EMIT busyChanged(false);
}

void TocRefetch::finish(std::uint64_t run, Page page) {
  // A cancelled run's page arrives after a newer run may have started.
  if (run != m_run || !m_busy) return;
  joinWorker();
  m_busy = false;
  m_bookId = 0;
  Done done = std::move(m_done);
  m_done = nullptr;
  Q_EMIT busyChanged(false);
  if (done && !page.cancelled) done(page);
}

}  // namespace tml::gui
