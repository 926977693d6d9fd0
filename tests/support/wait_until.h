// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting, on a thread that runs no events, for what another thread or process does where nothing
// tells us when it happens: the condition is looked at again every few milliseconds until it holds
// or the deadline passes. The window's thread waits with QTest::qWaitFor instead, which keeps
// its events going.

#include <chrono>
#include <thread>

#include "support/deadline.h"

namespace marlu::testing {

// How often a wait looks again: often enough not to slow a test down, seldom enough not to load
// a shared machine.
inline constexpr int kLookAgainMs = 5;

// Whether `done()` came to hold within `ms` milliseconds.
template <class Done>
bool WaitUntil(Done done, int ms) {
  const Deadline deadline(ms);
  while (!done()) {
    if (deadline.Passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(deadline.Cap(kLookAgainMs)));
  }
  return true;
}

}  // namespace marlu::testing
