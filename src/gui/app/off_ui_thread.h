#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <optional>
#include <thread>
#include <type_traits>

namespace tml::gui {

// Runs a blocking request (a service call, an update check) on a short-lived
// thread while this thread keeps processing its events, so the window stays
// responsive for as long as the request may take; returns the request's
// result. The work must not touch widgets or the user-interface thread's
// library connection. When the program is asked to end meanwhile, every
// event loop ends at once and this thread waits for the request: cancel, the
// flag the request's fetches watch, is then set so that it ends at once too
// instead of when the service answers or times out. Without cancel the
// request finishes first.
template <class Work>
auto runOffUiThread(Work work, std::atomic<bool>* cancel = nullptr) -> std::invoke_result_t<Work&> {
  using Result = std::invoke_result_t<Work&>;
  if constexpr (std::is_void_v<Result>) {
    runOffUiThread(
        [&] {
          work();
          return true;
        },
        cancel);
    return;
  } else {
    std::optional<Result> result;
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker([&] {
      result.emplace(work());
      done.store(true);
      // Queued, so a quit posted before exec() starts still ends it.
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop ends early only when the program is ending.
    if (!done.load() && cancel) cancel->store(true);
    worker.join();
    return std::move(*result);
  }
}

}  // namespace tml::gui
