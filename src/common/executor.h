// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where work that must not hold up the drawing runs: a thread of its own in the program, the
// test's own hand in the tests, so that what the work does can be checked step by step.

#include <functional>

namespace marlu {

class Executor {
 public:
  virtual ~Executor() = default;

  // Runs `task` later, one task after the other in the order they were given.
  virtual void Submit(std::function<void()> task) = 0;

  // Returns once every task given so far has run.
  virtual void WaitIdle() = 0;
};

}  // namespace marlu
