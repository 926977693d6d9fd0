// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A chart lays itself out when the event loop comes round to it after a change of its size or
// content; a test that maps times to pixels waits for that first.

#include <QChart>
#include <QGraphicsLayout>
#include <QTest>

namespace marlu::testing {

// Waits until `chart` has no layout of its own pending, so it stands laid out at its present size
// and content; false when that has not come within `ms`.
inline bool WaitChartLaidOut(QChart* chart, int ms = 10000) {
  return QTest::qWaitFor(
      [chart] { return chart->layout() == nullptr || chart->layout()->isActivated(); }, ms);
}

}  // namespace marlu::testing
