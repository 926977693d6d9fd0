// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tasks on a thread of their own, one after the other, from a QThreadPool of one thread.

#include <QThread>
#include <QThreadPool>
#include <functional>

#include "common/executor.h"

namespace marlu {

class QtThreadExecutor : public Executor {
 public:
  explicit QtThreadExecutor(QThread::Priority priority);
  // Waits for the task under way and every one still waiting.
  ~QtThreadExecutor() override;

  void Submit(std::function<void()> task) override;
  void WaitIdle() override;

 private:
  QThreadPool pool_;
};

}  // namespace marlu
