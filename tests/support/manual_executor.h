// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An executor that runs nothing until the test says so, on the test's own thread: what the work
// does can then be checked before and after, without waiting for a thread.

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

#include "common/executor.h"

namespace marlu::testing {

class ManualExecutor : public Executor {
 public:
  void Submit(std::function<void()> task) override { waiting_.push_back(std::move(task)); }
  // Nobody else runs the tasks: waiting for them is running them.
  void WaitIdle() override { RunAll(); }

  std::size_t Waiting() const { return waiting_.size(); }

  // Runs the oldest waiting task; false when none waits.
  bool RunOne() {
    if (waiting_.empty()) return false;
    std::function<void()> task = std::move(waiting_.front());
    waiting_.pop_front();
    task();
    return true;
  }

  // Runs every waiting task, also those that running them adds.
  void RunAll() {
    while (RunOne()) {
    }
  }

 private:
  std::deque<std::function<void()>> waiting_;
};

}  // namespace marlu::testing
