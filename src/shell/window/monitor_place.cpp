// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window/monitor_place.h"

#include <algorithm>

namespace marlu {

// Widths use exclusive right edges, right() + 1, because a QRect's right() is its last pixel
// inside.
MonitorPlace PlaceMonitor(const QRect& window, const QRect& screen, const QSize& frame,
                          const QSize& preferred, const QSize& minimum) {
  MonitorPlace place{QRect(), window.topLeft()};
  const int height = std::min(preferred.height() + frame.height(), screen.height());
  const int least = minimum.width() + frame.width();
  const int wanted = std::max(least, preferred.width() + frame.width());
  // This is the room right of the window once the gap is left. Example: with a screen from 0 to
  // 1919 and a window from 100 to 899, it is 1920 - 908 = 1012.
  const int right = screen.right() + 1 - (window.right() + 1 + kMonitorGap);
  const int left = window.left() - kMonitorGap - screen.left();
  QRect monitor;
  if (right >= least) {
    monitor = QRect(window.right() + 1 + kMonitorGap, 0, std::min(wanted, right), height);
  } else if (left >= least) {
    const int width = std::min(wanted, left);
    monitor = QRect(window.left() - kMonitorGap - width, 0, width, height);
  } else if (window.width() + kMonitorGap + least <= screen.width()) {
    // Room for both only once the window moves: it goes as far left as the monitor needs.
    const int width = std::min(wanted, screen.width() - window.width() - kMonitorGap);
    // Example: take a screen from 0 and 1280 wide, a window at 300 and 900 wide, least 300 and
    // wanted 500. Then width = min(500, 372) = 372, x = 1280 - 372 - 8 - 900 = 0, and the monitor
    // runs from 908 to 1279.
    place.window.setX(screen.right() + 1 - width - kMonitorGap - window.width());
    // The window never moves right of where it stood.
    place.window.setX(std::min(place.window.x(), window.left()));
    monitor = QRect(place.window.x() + window.width() + kMonitorGap, 0, width, height);
  } else {
    const int width = std::min(wanted, screen.width());
    // Pinned to the screen's right edge, over the window.
    monitor = QRect(screen.right() + 1 - width, 0, width, height);
  }
  // Level with the window's top, but on the screen.
  monitor.moveTop(std::clamp(window.top(), screen.top(), screen.bottom() + 1 - height));
  place.monitor = monitor;
  return place;
}

}  // namespace marlu
