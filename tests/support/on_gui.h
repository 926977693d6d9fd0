// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Calling into the window's thread from a peer thread (the controlling program's side).

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <type_traits>

#include "support/deadline.h"

namespace marlu::testing {

// Runs `f` on the window's thread at its next round of event processing and returns the result.
// A loop that runs in the slot of a posted event does not look at events posted before that slot
// began until another one is posted: empty calls are posted until ours has run. A window thread
// that stops processing events ends the test program with a message: nothing could unwind the
// call still queued, which refers to the caller's frame.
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
  constexpr int kLimitS = 60;
  const Deadline deadline(kLimitS * 1000);
  while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    if (deadline.Passed()) {
      std::fprintf(stderr, "OnGui: the window's thread ran no events for %d s\n", kLimitS);
      std::abort();
    }
    QMetaObject::invokeMethod(
        context, [] {}, Qt::QueuedConnection);
  }
  return result.get();
}

}  // namespace marlu::testing
