// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures paced to the display, on a fake clock.
#include "render/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/fake_toolkit.h"

namespace marlu {
namespace {

constexpr double k60Hz = 1000.0 / 60;

TEST(DisplayFrameInterval, FromTheRefreshRateOr60Hz) {
  struct Case {
    double hz;
    double ms;
  } cases[] = {
      {60, 1000.0 / 60},
      {59.94, 1000.0 / 59.94},
      {144, 1000.0 / 144},
      {0, 1000.0 / 60},  // unknown
      {-1, 1000.0 / 60},
      {std::numeric_limits<double>::quiet_NaN(), 1000.0 / 60},
      {std::numeric_limits<double>::infinity(), 1000.0 / 60},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(DisplayFrameIntervalMs(c.hz), c.ms) << c.hz;
}

class FramePacerTest : public ::testing::Test {
 protected:
  testing::FakeToolkit toolkit;
  FramePacer pacer{toolkit};

  // `frames` pictures, each drawn in `drawMs` before its refresh; the clock reading at which each
  // is shown.
  std::vector<std::uint32_t> Show(int frames, std::uint32_t drawMs) {
    std::vector<std::uint32_t> shown;
    for (int i = 0; i < frames; ++i) {
      toolkit.now += drawMs;
      pacer.AwaitSlot();
      shown.push_back(toolkit.now);
    }
    return shown;
  }
};

TEST_F(FramePacerTest, UnpacedShowsEveryPictureAtOnce) {
  for (double ms : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
    pacer.SetIntervalMs(ms);
    EXPECT_EQ(pacer.IntervalMs(), 0);
    EXPECT_EQ(Show(5, 0), std::vector<std::uint32_t>(5, toolkit.now));
    EXPECT_EQ(pacer.MsUntilSlot(), 0u);
  }
  EXPECT_EQ(toolkit.sleepCount, 0);
}

TEST_F(FramePacerTest, SlotsKeepTheFractionOfAMillisecond) {
  pacer.SetIntervalMs(k60Hz);
  toolkit.now = 1000;
  // The first picture at once; then every 16.67 ms, shown as the clock reading reaches the slot.
  const std::vector<std::uint32_t> shown = Show(61, 4);
  const std::vector<std::uint32_t> first = {1004, 1021, 1038, 1054, 1071, 1088, 1104};
  EXPECT_EQ(std::vector<std::uint32_t>(shown.begin(), shown.begin() + 7), first);
  EXPECT_EQ(shown.back(), 2004u) << "60 frames in exactly one second";
  EXPECT_EQ(toolkit.sleptMs, 1000u - 60 * 4) << "the rest of every frame is waited for";
}

TEST_F(FramePacerTest, QuietMomentsAndLongFramesDoNotWait) {
  pacer.SetIntervalMs(k60Hz);
  Show(3, 2);
  const int slept = toolkit.sleepCount;
  // A lone redraw after a quiet moment: its slot has long passed.
  toolkit.now += 500;
  const std::uint32_t lone = toolkit.now;
  pacer.AwaitSlot();
  EXPECT_EQ(toolkit.now, lone);
  EXPECT_EQ(toolkit.sleepCount, slept);
  // Redraws that take longer than a frame are never held back.
  Show(5, 40);
  EXPECT_EQ(toolkit.sleepCount, slept);
  // Back to quick frames: the schedule starts from the last picture.
  const std::uint32_t last = toolkit.now;
  EXPECT_EQ(pacer.MsUntilSlot(), 17u);
  toolkit.now += 10;
  EXPECT_EQ(pacer.MsUntilSlot(), 7u);
  pacer.AwaitSlot();
  EXPECT_EQ(toolkit.now, last + 17);
}

TEST_F(FramePacerTest, ASlightlyLateFrameKeepsTheSchedule) {
  pacer.SetIntervalMs(k60Hz);
  toolkit.now = 0;
  pacer.AwaitSlot();  // slots at 16.67, 33.33, 50
  toolkit.now = 20;   // drawing overran the first slot
  EXPECT_EQ(pacer.MsUntilSlot(), 0u);
  pacer.AwaitSlot();
  EXPECT_EQ(toolkit.now, 20u);
  toolkit.now = 25;
  pacer.AwaitSlot();
  EXPECT_EQ(toolkit.now, 34u) << "the second slot, not 16.67 ms after the late picture";
  toolkit.now = 70;  // more than a frame late: shown at once and the slots start again
  pacer.AwaitSlot();
  pacer.AwaitSlot();
  EXPECT_EQ(toolkit.now, 87u);
}

TEST_F(FramePacerTest, WaitsThroughTheWaitFunctionUntilTheSlot) {
  pacer.SetIntervalMs(k60Hz);
  std::vector<std::uint32_t> until;
  pacer.SetWait([&](std::uint32_t ms) {
    until.push_back(ms);
    toolkit.now = ms;
  });
  toolkit.now = 100;
  Show(4, 1);
  EXPECT_EQ(until, (std::vector<std::uint32_t>{118, 135, 151}));
  EXPECT_EQ(toolkit.sleepCount, 0) << "the wait function replaces the plain sleep";
  // A wait that returns early (the window closing) does not hold up the picture after it.
  pacer.SetWait([&](std::uint32_t) {});
  toolkit.now += 1;
  pacer.AwaitSlot();
  const std::uint32_t cut = toolkit.now;
  pacer.AwaitSlot();
  EXPECT_EQ(toolkit.now, cut);
}

TEST_F(FramePacerTest, ThroughTheClocksWrap) {
  pacer.SetIntervalMs(k60Hz);
  toolkit.now = 0xFFFFFFF0u;
  const std::vector<std::uint32_t> shown = Show(4, 2);
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{0xFFFFFFF2u, 0x3u, 0x14u, 0x24u}));
  // A quiet moment as long as the clock's whole round: the reading comes back just before the
  // last slot, which is no reason to wait.
  toolkit.now += 0x80000000u;
  toolkit.now += 0x80000000u - 5;
  EXPECT_EQ(pacer.MsUntilSlot(), 0u);
  const std::uint32_t before = toolkit.now;
  pacer.AwaitSlot();
  EXPECT_EQ(toolkit.now, before);
}

}  // namespace
}  // namespace marlu
