// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the link monitor opens: beside the main window on the main window's screen. The program
// places it itself, the same with a window manager as without one (where Qt centres the main
// window on the screen and nothing else moves anything).

#include <QPoint>
#include <QRect>
#include <QSize>

namespace marlu {

struct MonitorPlace {
  // The monitor's frame.
  QRect monitor;
  // Where the main window's frame moves so the monitor fits beside it; its place when it stays.
  QPoint window;
};

// `window` is the main window's frame, `screen` the screen's available area, `frame` the size a
// window frame adds, `preferred` and `minimum` the monitor's client sizes. The monitor goes right
// of the window where the room there takes its minimum width, else left of it; where neither
// side has that room but the screen is wide enough for both, the window moves over to make it.
// On a screen too small for both, the monitor stands at the screen's right edge.
MonitorPlace PlaceMonitor(const QRect& window, const QRect& screen, const QSize& frame,
                          const QSize& preferred, const QSize& minimum);

// The space between the main window and the monitor.
inline constexpr int kMonitorGap = 8;

}  // namespace marlu
