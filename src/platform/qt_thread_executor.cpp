// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_thread_executor.h"

#include <utility>

namespace marlu {

QtThreadExecutor::QtThreadExecutor(QThread::Priority priority) {
  // One thread: the tasks run in the order they came.
  pool_.setMaxThreadCount(1);
  pool_.setThreadPriority(priority);
}

QtThreadExecutor::~QtThreadExecutor() { pool_.waitForDone(); }

void QtThreadExecutor::Submit(std::function<void()> task) { pool_.start(std::move(task)); }

void QtThreadExecutor::WaitIdle() { pool_.waitForDone(); }

}  // namespace marlu
