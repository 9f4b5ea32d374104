#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

#include "search/book_search.h"
#include "search/search_events.h"
#include "search/search_results.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tml::gui {

class FeatureShell;
class SearchRelay;

// The add-book dialog's search half: runs book searches over the loaded rule
// list and shows their notices in the dialog's result list, status fields
// and search button. Notices arrive through the event loop, so the dialog
// stays responsive while the websites answer.
class DialogSearch : public QObject, private search::SearchEvents {
  Q_OBJECT
 public:
  struct Widgets {
    QTableWidget* results = nullptr;
    QLabel* status1 = nullptr;
    QLabel* status2 = nullptr;
    QPushButton* button = nullptr;
  };

  DialogSearch(FeatureShell& shell, Widgets widgets, QObject* parent);
  ~DialogSearch() override;

  // The search button: stops the running search, or starts one by the given
  // type when its field holds a key.
  void click(search::SearchType type, const QString& name, const QString& author, bool exact);
  // Ends the running search at once: the rows stay, nothing more is added.
  // Nothing when none runs.
  void stop();
  // While the button reads "停止".
  bool running() const { return m_results.searching(); }
  // The exact-match switch, read by the workers at every comparison.
  void setExact(bool on) { m_search.setExact(on); }

  // One row of the result list, in the column order of a hit.
  static void appendRow(QTableWidget* table, const QStringList& columns);

 private:
  void searchHit(search::SearchId id, const search::SearchHit& hit) override;
  void siteFinished(search::SearchId id, const std::string& siteName) override;
  void searchEnded(search::SearchId id) override;
  void showStatus();

  FeatureShell& m_shell;
  Widgets m_w;
  search::SearchResults m_results;
  // Declared before the search, so that the search (and its threads) is
  // gone before the relay it reports to.
  SearchRelay* m_relay;
  search::BookSearch m_search;
};

}  // namespace tml::gui
