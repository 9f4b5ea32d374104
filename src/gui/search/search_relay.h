#pragma once

#include <QObject>

#include "search/search_events.h"

namespace tml::gui {

// Carries a search's notices from its threads to the thread this object
// lives on, where they reach target in the order they were produced. Queued
// notices die with this object, so target must simply outlive it.
class SearchRelay : public QObject, public search::SearchEvents {
  Q_OBJECT
 public:
  SearchRelay(search::SearchEvents& target, QObject* parent);

  void searchHit(search::SearchId id, const search::SearchHit& hit) override;
  void siteFinished(search::SearchId id, const std::string& siteName) override;
  void searchEnded(search::SearchId id) override;

 private:
  search::SearchEvents& m_target;
};

}  // namespace tml::gui
