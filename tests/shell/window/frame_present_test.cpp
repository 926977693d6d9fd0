// SPDX-License-Identifier: GPL-3.0-or-later
// A redraw is on the screen when it returns: what the window system holds for the window (on Qt's
// offscreen platform, the window's backing store) equals a fresh rendering of the whole window,
// panel included, right after each redraw and without any event processed in between.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <functional>

#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/shown_window.h"

namespace marlu {
namespace {

class FramePresentTest : public testing::ShownWindowTest {
 protected:
  void SetUp() override {
    ShownWindowTest::SetUp();
    QCoreApplication::processEvents();
  }

  QImage OnScreen() {
    return f.screen()->grabWindow(f.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  QImage Rendered() { return f.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // How many pixels of the screen differ from a fresh rendering of the window.
  int StalePixels() {
    const QImage shown = OnScreen();
    const QImage fresh = Rendered();
    if (shown.size() != fresh.size()) return -1;
    int stale = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) stale += shown.pixel(x, y) != fresh.pixel(x, y);
    }
    return stale;
  }
};

TEST_F(FramePresentTest, PacedToTheWindowsScreen) {
  ASSERT_NE(f.screen(), nullptr);
  EXPECT_DOUBLE_EQ(f.Engine().Pacer().IntervalMs(),
                   DisplayFrameIntervalMs(f.screen()->refreshRate()));
  EXPECT_GT(f.Engine().Pacer().IntervalMs(), 0);
  EXPECT_TRUE(f.Engine().Pacer().Wait()) << "the link is served while a frame waits";
}

TEST_F(FramePresentTest, EveryRedrawIsOnTheScreenWhenItReturns) {
  struct Step {
    const char* what;
    std::function<void()> redraw;
  } steps[] = {
      {"the view turned", [&] { f.Btn_Click(2); }},
      {"the view tilted", [&] { f.Btn_Click(0); }},
      {"outlines only", [&] { f.CtrlBox_Click(); }},
      {"filled again", [&] { f.CtrlBox_Click(); }},
      {"a channel moved by hand",
       [&] {
         f.Robot().table.CurrentPos[3] = 0x10;
         f.DrawObj();
       }},
      // Zoomed in, the figure reaches under the panel and up to the caption above its frame.
      {"zoomed in",
       [&] {
         for (int i = 0; i < 8; ++i) f.Btn_Click(7);
       }},
      {"turned while zoomed", [&] { f.Btn_Click(3); }},
      {"back to the start view", [&] { f.Btn_Click(4); }},
      {"zoomed out", [&] { f.Btn_Click(5); }},
  };
  for (const Step& s : steps) {
    const std::uint64_t draws = f.Motions().DrawCount;
    s.redraw();
    ASSERT_GT(f.Motions().DrawCount, draws) << s.what;
    EXPECT_EQ(StalePixels(), 0) << s.what;
  }
}

TEST_F(FramePresentTest, EveryFrameOfAMotionIsOnTheScreenBeforeEventsAreProcessed) {
  int frames = 0;
  int mismatches = 0;
  // Between two frames, right after a redraw has returned and before the frame loop lets other
  // events in (which would paint a picture that was only scheduled).
  w.toolkit.beforeEvents = [&] {
    if (!w.toolkit.RunTimerEnabled()) return;
    ++frames;
    if (StalePixels() != 0) ++mismatches;
  };
  std::string line = testing::UniformPoseLine("08", 0x30);  // 128 ms
  f.Motion(line, 1);
  w.toolkit.beforeEvents = nullptr;
  EXPECT_GT(frames, 3);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(StalePixels(), 0) << "the last frame";
}

}  // namespace
}  // namespace marlu
