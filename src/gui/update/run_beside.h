#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <optional>
#include <thread>
#include <utility>

namespace tml::gui {

// Runs a blocking request on a short-lived worker and returns its result;
// the window keeps handling events while it waits, so it never freezes.
template <class Work>
auto runBeside(Work work) -> decltype(work()) {
  std::optional<decltype(work())> result;
  QEventLoop loop;
  std::thread worker([&] {
    result.emplace(work());
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // The loop also ends when the program is asked to end; the request still
  // finishes first.
  worker.join();
  return std::move(*result);
}

}  // namespace tml::gui
