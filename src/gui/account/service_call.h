#pragma once

#include <QEventLoop>
#include <optional>
#include <thread>
#include <type_traits>

namespace tml::gui {

// Runs a blocking service request on a short-lived thread while this thread
// keeps processing its events, so the window stays responsive for as long as
// the request may take; returns the request's result. The work must not touch
// widgets or the user-interface thread's library connection.
template <class Work>
auto runOffUiThread(Work work) -> std::invoke_result_t<Work&> {
  std::optional<std::invoke_result_t<Work&>> result;
  QEventLoop loop;
  std::thread worker([&] {
    result.emplace(work());
    // Queued, so a quit posted before exec() starts still ends it.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  return std::move(*result);
}

}  // namespace tml::gui
