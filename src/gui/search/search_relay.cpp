/*
 * Forwards each search notice from a worker thread to the target, queued onto the thread this
 * relay lives on.
 */
#include "search/search_relay.h"

namespace tml::gui {

SearchRelay::SearchRelay(search::SearchEvents& target, QObject* parent) : QObject(parent), m_target(target) {}

void SearchRelay::searchHit(search::SearchId id, const search::SearchHit& hit) {
  // The lambda holds copies of id and hit, so the queued call does not depend on the worker's
  // objects still existing.
  QMetaObject::invokeMethod(
      this, [this, id, hit] { m_target.searchHit(id, hit); }, Qt::QueuedConnection);
}

void SearchRelay::siteFinished(search::SearchId id, const std::string& siteName) {
  QMetaObject::invokeMethod(
      this, [this, id, siteName] { m_target.siteFinished(id, siteName); }, Qt::QueuedConnection);
}

void SearchRelay::searchEnded(search::SearchId id) {
  QMetaObject::invokeMethod(
      this, [this, id] { m_target.searchEnded(id); }, Qt::QueuedConnection);
}

}  // namespace tml::gui
