#pragma once
// Calling into the window's thread from a peer thread (the controlling program's side).

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <future>
#include <memory>
#include <type_traits>

namespace marlu::testing {

// Runs `f` on the window's thread at its next round of event processing and returns the result.
// A loop that runs in the slot of a posted event does not look at events posted before that slot
// began until another one is posted: empty calls are posted until ours has run.
template <class F>
auto OnGui(QObject* context, F f) {
  using R = std::invoke_result_t<F>;
  auto promise = std::make_shared<std::promise<R>>();
  std::future<R> result = promise->get_future();
  QMetaObject::invokeMethod(
      context,
      [promise, f = std::move(f)]() mutable {
        if constexpr (std::is_void_v<R>) {
          f();
          promise->set_value();
        } else {
          promise->set_value(f());
        }
      },
      Qt::QueuedConnection);
  while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    QMetaObject::invokeMethod(
        context, [] {}, Qt::QueuedConnection);
  }
  return result.get();
}

}  // namespace marlu::testing
