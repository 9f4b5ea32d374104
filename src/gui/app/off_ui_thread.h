#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <optional>
#include <thread>
#include <type_traits>

namespace tml::gui {

// Runs a blocking request (a service call, an update check) on a short-lived
// thread while this thread keeps processing its events, so the window stays
// responsive for as long as the request may take; returns the request's
// result. The work must not touch widgets or the user-interface thread's
// library connection. When the program is asked to end meanwhile, the
// request still finishes first.
template <class Work>
auto runOffUiThread(Work work) -> std::invoke_result_t<Work&> {
  using Result = std::invoke_result_t<Work&>;
  if constexpr (std::is_void_v<Result>) {
    runOffUiThread([&] {
      work();
      return true;
    });
    return;
  } else {
    std::optional<Result> result;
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
}

}  // namespace tml::gui
