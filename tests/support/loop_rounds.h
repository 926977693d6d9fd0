// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How often the event loop goes to sleep: a loop woken by nothing but its own timers sleeps a few
// times a second, one that spins thousands of times.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

namespace marlu::testing {

// Runs the event loop for about `ms` and counts how often it went to sleep.
inline long LoopRounds(int ms) {
  long rounds = 0;
  bool done = false;
  auto c = QObject::connect(QAbstractEventDispatcher::instance(),
                            &QAbstractEventDispatcher::aboutToBlock, [&] { ++rounds; });
  QTimer::singleShot(ms, [&] { done = true; });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QObject::disconnect(c);
  return rounds;
}

}  // namespace marlu::testing
