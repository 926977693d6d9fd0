// SPDX-License-Identifier: GPL-3.0-or-later
// Where the link monitor opens: beside the main window, on its screen, whether the window stands
// where a window manager put it or centred, as Qt leaves it without one.
#include "shell/window/monitor_place.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <vector>

#include "shell/monitor/link_monitor.h"
#include "support/program_folder.h"

namespace marlu {
namespace {

struct Case {
  const char* name;
  QRect window;
  QRect screen;
  QRect monitor;
  QPoint windowAt;
};

TEST(PlaceMonitor, BesideTheWindowOnItsScreen) {
  const QSize frame(8, 30);  // a frame 4 pixels wide, a title bar of 26
  const QSize preferred(900, 600);
  const QSize minimum(500, 400);
  const QRect screen(0, 0, 1920, 1050);
  const std::vector<Case> cases = {
      // A window manager put the window at the top left: the monitor at its preferred size.
      {"right", {10, 20, 730, 608}, screen, {748, 20, 908, 630}, {10, 20}},
      // At the right edge: on the left, cut to the room there.
      {"left", {1180, 40, 730, 608}, screen, {264, 40, 908, 630}, {1180, 40}},
      {"left, narrow room", {600, 40, 730, 608}, {0, 0, 1340, 1050}, {0, 40, 592, 630}, {600, 40}},
      // Centred, as without a window manager: too little room on either side, so the window
      // moves left as far as the monitor needs, up to the screen's edge.
      {"centred", {435, 221, 730, 608}, {0, 0, 1600, 1050}, {738, 221, 862, 630}, {0, 221}},
      {"centred, moves less",
       {485, 221, 730, 608},
       {0, 0, 1700, 1050},
       {792, 221, 908, 630},
       {54, 221}},
      // A screen too small for both: at its right edge.
      {"small screen", {35, 0, 730, 590}, {0, 0, 800, 600}, {0, 0, 800, 600}, {35, 0}},
      // A second screen to the right of the first, and the window low on it: level with the
      // window as far as the screen allows.
      {"second screen",
       {1930, 430, 730, 608},
       {1920, 0, 1920, 1050},
       {2668, 420, 908, 630},
       {1930, 430}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MonitorPlace place = PlaceMonitor(c.window, c.screen, frame, preferred, minimum);
    EXPECT_EQ(place.monitor, c.monitor);
    EXPECT_EQ(place.window, c.windowAt);
    EXPECT_TRUE(c.screen.contains(place.monitor)) << "on the window's screen";
    const QRect moved(place.window, c.window.size());
    EXPECT_TRUE(c.screen.contains(moved));
    if (c.screen.width() >= c.window.width() + kMonitorGap + minimum.width() + frame.width()) {
      EXPECT_FALSE(moved.intersects(place.monitor)) << "beside, not over the window";
    }
  }
}

// The window where the platform put it: on a desktop without a window manager Qt centres it.
TEST(PlaceMonitor, TheWindowOpensItWhereThePlaceSays) {
  testing::StartedWindow w;
  ASSERT_TRUE(w.loaded);
  Form1& f = *w.form;
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  const QRect outer = f.frameGeometry();
  const QRect room = f.screen()->availableGeometry();
  f.Monitor_Open();
  LinkMonitor* m = f.Monitor();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
  const MonitorPlace place =
      PlaceMonitor(outer, room, outer.size() - f.size(), m->sizeHint(), m->minimumSizeHint());
  EXPECT_EQ(m->frameGeometry().topLeft(), place.monitor.topLeft());
  EXPECT_EQ(f.frameGeometry().topLeft(), place.window);
  if (room.width() >= outer.width() + kMonitorGap + m->minimumSizeHint().width()) {
    EXPECT_FALSE(f.frameGeometry().intersects(m->frameGeometry())) << "beside the window";
  }
  m->close();
}

}  // namespace
}  // namespace marlu
