#include "search/dialog_search.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "app/feature_shell.h"
#include "search/search_relay.h"
#include "search/search_thread.h"

namespace tml::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

DialogSearch::DialogSearch(FeatureShell& shell, Widgets widgets, QObject* parent)
    : QObject(parent),
      m_shell(shell),
      m_w(widgets),
      m_relay(new SearchRelay(*this, this)),
      m_search(shell.paths(), &shell.settings(), *m_relay) {
  // The workers use the program's settings; they must be stopped before the
  // main window lets go of them at the end of the program.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &DialogSearch::stop);
}

DialogSearch::~DialogSearch() { m_search.stop(); }

void DialogSearch::click(search::SearchType type, const QString& name, const QString& author, bool exact) {
  m_w.button->setEnabled(false);
  if (running()) {
    // Stopping needs no key: a search runs whatever the fields hold now.
    stop();
  } else if (auto key = search::SearchResults::searchKey(type, name.toStdString(), author.toStdString())) {
    m_w.results->setRowCount(0);
    m_results.begin(m_search.nextId());
    showStatus();
    m_search.start(type, *key, exact, search::searchSlots(m_shell.settings()));
  }
  m_w.button->setEnabled(true);
}

void DialogSearch::stop() {
  const auto id = m_results.current();
  if (!id || !running()) return;
  m_search.stop();
  // Applied here rather than when the search's own end notice comes round:
  // what the workers queued before the stop is then dropped.
  m_results.searchEnded(*id);
  showStatus();
}

void DialogSearch::appendRow(QTableWidget* table, const QStringList& columns) {
  const int row = table->rowCount();
  table->insertRow(row);
  for (int i = 0; i < table->columnCount() && i < columns.size(); ++i)
    table->setItem(row, i, new QTableWidgetItem(columns[i]));
}

void DialogSearch::searchHit(search::SearchId id, const search::SearchHit& hit) {
  const std::size_t before = m_results.rows().size();
  m_results.searchHit(id, hit);
  if (m_results.rows().size() == before) return;
  appendRow(m_w.results,
            {q(hit.bookName), q(hit.siteName), q(hit.author), q(hit.latestChapter), q(hit.muluUrl)});
}

void DialogSearch::siteFinished(search::SearchId id, const std::string& siteName) {
  m_results.siteFinished(id, siteName);
  showStatus();
}

void DialogSearch::searchEnded(search::SearchId id) {
  m_results.searchEnded(id);
  showStatus();
}

void DialogSearch::showStatus() {
  m_w.status1->setText(q(m_results.statusLeft()));
  m_w.status2->setText(q(m_results.statusRight()));
  m_w.button->setText(q(std::string(m_results.caption())));
}

}  // namespace tml::gui
