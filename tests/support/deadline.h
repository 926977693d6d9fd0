// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An overall limit for a helper that waits on the program: however the waiting is cut up, a fault
// that keeps the program talking (or silent) ends the wait there, so the test fails instead of
// hanging.

#include <algorithm>
#include <chrono>

namespace marlu::testing {

class Deadline {
 public:
  explicit Deadline(int ms) : end_(Clock::now() + std::chrono::milliseconds(ms)) {}
  // Milliseconds left, 0 once passed.
  int MsLeft() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
  }
  bool Passed() const { return Clock::now() >= end_; }
  // `ms`, or less when the deadline comes sooner.
  int Cap(int ms) const { return std::min(ms, MsLeft()); }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point end_;
};

}  // namespace marlu::testing
