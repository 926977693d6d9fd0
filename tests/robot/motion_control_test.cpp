// SPDX-License-Identifier: GPL-3.0-or-later
#include "robot/motion_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_toolkit.h"
#include "support/pose_lines.h"
#include "support/recording_surface.h"

namespace marlu {
namespace {

class MotionControlTest : public ::testing::Test {
 protected:
  testing::FakeToolkit toolkit;
  testing::RecordingSurface surface;
  Sys3D sys{toolkit, surface};
  KestanM robot;
  MotionControl mc{toolkit, sys, robot};
  // Each redraw lasts this long on the fake clock.
  std::uint32_t frameMs = 20;
  std::vector<int> frames;  // channel 1's position at every redraw

  void SetUp() override {
    sys.Init3D();
    toolkit.onTick = [this] { mc.RunTimer_Timer(); };
    surface.onRefresh = [this] {
      toolkit.now += frameMs;
      frames.push_back(robot.table.CurrentPos[1]);
    };
    for (int n = 1; n <= 24; ++n) robot.table.CurrentPos[n] = robot.table.NeutralPos[n] = 128;
  }
};

TEST_F(MotionControlTest, AcceptedLinesAreAnnouncedPadded) {
  std::vector<std::string> accepted;
  mc.AddAcceptedListener([&](const std::string& line) {
    EXPECT_TRUE(toolkit.runTimer) << "announced once the robot is busy";
    accepted.push_back(line);
  });
  std::string query = "@01";
  mc.Motion(query, 0);
  std::string pose = "@10A40";
  mc.Motion(pose, 0);
  std::string refused = testing::UniformPoseLine("10", 0x40);
  mc.Motion(refused, 0);
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted[0], "@10A40" + std::string(69, ' '));
  EXPECT_EQ(MotionTimeMsOf(accepted[0]), 256);
  EXPECT_EQ(MotionTimeMsOf("@00A40"), 1);
}

TEST_F(MotionControlTest, EveryListenerHearsAcceptedLinesUntilRemoved) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  const int id = mc.AddAcceptedListener([&](const std::string& line) { first.push_back(line); });
  mc.AddAcceptedListener([&](const std::string& line) { second.push_back(line); });
  std::string pose = "@10A40";
  mc.Motion(pose, 0);
  mc.RemoveAcceptedListener(id);
  toolkit.runTimer = false;  // the motion has ended
  std::string next = "@10B40";
  mc.Motion(next, 0);
  EXPECT_EQ(first, (std::vector<std::string>{pose}));
  EXPECT_EQ(second, (std::vector<std::string>{pose, next}));
}

TEST_F(MotionControlTest, AcceptanceAndPadding) {
  std::string shortLine = "@01";
  std::string reply = mc.Motion(shortLine, 0);
  EXPECT_FALSE(toolkit.runTimer);
  EXPECT_EQ(shortLine, "@01");
  EXPECT_EQ(reply.substr(0, 3), "A80");

  std::string four = "@01A";
  reply = mc.Motion(four, 0);
  EXPECT_TRUE(toolkit.runTimer);
  EXPECT_EQ(four.size(), 75u);
  EXPECT_EQ(mc.PoseLine, four);
  // Accepted, but the motion starts on the next tick: old positions, lower-case letters.
  EXPECT_EQ(reply.substr(0, 6), "a80b80");

  std::string second = testing::UniformPoseLine("10", 0x40);
  reply = mc.Motion(second, 0);
  EXPECT_EQ(mc.PoseLine, four) << "a line during a motion is lost";
  EXPECT_EQ(reply[0], 'a');

  toolkit.ProcessEvents();  // the tick runs the whole motion
  EXPECT_FALSE(toolkit.runTimer);
  for (int n = 1; n <= 24; ++n) EXPECT_EQ(robot.table.CurrentPos[n], 0) << n;
}

TEST_F(MotionControlTest, LongLinesAreNotCut) {
  std::string line = testing::UniformPoseLine("01", 0x10) + "\r";
  mc.Motion(line, 1);
  EXPECT_EQ(mc.PoseLine.size(), 76u);
  EXPECT_EQ(robot.table.CurrentPos[24], 0x10);
}

TEST_F(MotionControlTest, FieldsByPositionOnly) {
  struct Case {
    std::string line;
    int ch1;
    int ch2;
  } cases[] = {
      {"@10A80", 128, 0},  // short: padded fields read 0
      {testing::UniformPoseLine("01", 0xff), 255, 255},
      {"@01Xff" + testing::UniformPoseLine("01", 0x22).substr(6), 255,
       0x22},               // letters are not read
      {"@01A8 B 8", 8, 8},  // blanks are skipped
      {"@01AG1B12", 0, 0x12},
  };
  for (auto& c : cases) {
    std::string line = c.line;
    mc.Motion(line, 1);
    EXPECT_EQ(robot.table.CurrentPos[1], c.ch1) << c.line;
    EXPECT_EQ(robot.table.CurrentPos[2], c.ch2) << c.line;
  }
}

TEST_F(MotionControlTest, StatusReply) {
  EXPECT_EQ(mc.StatusReply(), testing::Standing(0x80));
  EXPECT_EQ(mc.StatusReply().size(), 81u);

  robot.table.CurrentPos[1] = 171;
  robot.table.CurrentPos[2] = 260;
  robot.table.CurrentPos[3] = -1;
  EXPECT_EQ(mc.StatusReply().substr(0, 9),
            "Aab"
            "B04"
            "Cff");
  toolkit.runTimer = true;
  EXPECT_EQ(mc.StatusReply().substr(0, 9),
            "aab"
            "b04"
            "cff");
  EXPECT_EQ(mc.StatusReply().substr(69), "x80#808080\r\n");
}

TEST_F(MotionControlTest, WorkedExampleFrames) {
  struct Case {
    std::uint32_t frameMs;
    std::vector<int> positions;
  } cases[] = {{20, {14, 18, 20}}, {12, {12, 15, 18, 20}}};
  for (const Case& c : cases) {
    robot.table.CurrentPos[1] = 10;
    frameMs = c.frameMs;
    mc.LastDrawMs = static_cast<std::int32_t>(c.frameMs);  // the redraw before the motion
    frames.clear();
    std::string line = "@03A14";  // 48 ms to 20
    std::string reply = mc.Motion(line, 1);
    EXPECT_EQ(frames, c.positions);
    EXPECT_EQ(reply.substr(0, 3), "A14") << "mode 1 answers with the final positions";
  }
}

TEST_F(MotionControlTest, HalvesRoundToEven) {
  robot.table.CurrentPos[1] = 10;
  robot.table.CurrentPos[2] = 11;
  frameMs = 8;
  mc.LastDrawMs = 8;
  std::vector<int> ch2;
  surface.onRefresh = [&] {
    toolkit.now += frameMs;
    frames.push_back(robot.table.CurrentPos[1]);
    ch2.push_back(robot.table.CurrentPos[2]);
  };
  std::string line = "@01A0BB0C";  // 16 ms; channel 1 to 11, channel 2 to 12
  mc.Motion(line, 1);
  EXPECT_EQ(frames, (std::vector<int>{10, 11}));  // 10.5 goes to 10
  EXPECT_EQ(ch2, (std::vector<int>{12, 12}));     // 11.5 goes to 12
}

TEST_F(MotionControlTest, ZeroAndOneMillisecondFrames) {
  // "00" is a 1 ms motion; redraws of 0 ms leave the elapsed time where it is, so the motion ends
  // with the first redraw that counts at least 1 ms.
  robot.table.CurrentPos[1] = 0;
  mc.LastDrawMs = 0;
  int zeroFrames = 3;
  surface.onRefresh = [&] {
    frames.push_back(robot.table.CurrentPos[1]);
    if (zeroFrames-- <= 0) toolkit.now += 1;
  };
  std::string line = "@00A64";
  mc.Motion(line, 1);
  EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 0, 100}));
  EXPECT_EQ(mc.LastDrawMs, 1);
}

TEST_F(MotionControlTest, UnchangedTargetsStillRunTheFrames) {
  frames.clear();
  mc.LastDrawMs = 20;
  std::string line = testing::UniformPoseLine("03", 128);
  mc.Motion(line, 1);
  EXPECT_EQ(frames, (std::vector<int>{128, 128, 128}));
}

TEST_F(MotionControlTest, ChannelsArriveTogether) {
  robot.table.CurrentPos[1] = 0;
  robot.table.CurrentPos[2] = 120;
  mc.LastDrawMs = 20;
  std::vector<std::pair<int, int>> seen;
  surface.onRefresh = [&] {
    toolkit.now += 20;
    seen.emplace_back(robot.table.CurrentPos[1], robot.table.CurrentPos[2]);
  };
  std::string line = "@05AFFB7D";
  mc.Motion(line, 1);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NE(seen[2].first, 255);
  EXPECT_NE(seen[2].second, 125);
  EXPECT_EQ(seen.back(), std::make_pair(255, 125));
}

TEST_F(MotionControlTest, TickIsNotEnteredAgainAndManualChangeLastsOneFrame) {
  robot.table.CurrentPos[1] = 0;
  mc.LastDrawMs = 20;
  int handlerRuns = 0;
  surface.onRefresh = [&] {
    toolkit.now += 20;
    frames.push_back(robot.table.CurrentPos[1]);
    if (frames.size() == 1) {
      // Between two frames the user moves channel 1 (the handler redraws); the fake's event
      // round also lets RunTimer tick again, which must not start a second motion.
      toolkit.Post([&] {
        ++handlerRuns;
        robot.table.CurrentPos[1] = 200;
        mc.DrawObj();
      });
    }
  };
  std::string line = "@04A40";  // 64 ms to 64
  mc.Motion(line, 1);
  EXPECT_EQ(handlerRuns, 1);
  // The handler's redraw and the frame drawn right after it show 200; the next frame recomputes.
  EXPECT_EQ(frames, (std::vector<int>{20, 200, 200, 60, 64}));
  EXPECT_FALSE(toolkit.runTimer);
}

TEST_F(MotionControlTest, ShutdownEndsTheFrameLoopAndTheWait) {
  mc.LastDrawMs = 1;
  int redraws = 0;
  surface.onRefresh = [&] {
    toolkit.now += 1;
    if (++redraws == 25) toolkit.shutdown = true;
  };
  std::string line = testing::UniformPoseLine("FF", 0);  // 4080 ms in 1 ms frames
  mc.Motion(line, 1);
  EXPECT_EQ(redraws, 25);
  EXPECT_FALSE(toolkit.runTimer);

  // A mode-1 wait for a motion that never ends also unwinds.
  toolkit.shutdown = false;
  toolkit.runTimer = true;
  int rounds = 0;
  toolkit.onTick = [&] {
    if (++rounds == 5) toolkit.shutdown = true;
  };
  std::string query;
  mc.Motion(query, 1);
  EXPECT_EQ(rounds, 5);
}

TEST_F(MotionControlTest, PacedRedrawsWaitForTheDisplayWithinLastDrawMs) {
  sys.Pacer().SetIntervalMs(1000.0 / 60);
  frameMs = 3;  // each redraw's own work
  // A lone redraw shows its picture at once; one right after it waits for the next display frame,
  // and the wait counts as part of the redraw.
  mc.DrawObj();
  EXPECT_EQ(mc.LastDrawMs, 3);
  mc.DrawObj();
  EXPECT_EQ(mc.LastDrawMs, 17);
  EXPECT_EQ(toolkit.sleptMs, 14u);
  // After a quiet moment, no wait again.
  toolkit.now += 500;
  mc.DrawObj();
  EXPECT_EQ(mc.LastDrawMs, 3);
  EXPECT_EQ(toolkit.sleptMs, 14u);

  // A motion at the display's pace: every frame lasts 16 or 17 ms, the frames take the motion's
  // time on the clock, and what is not drawing is waiting inside the redraws.
  mc.DrawObj();
  std::vector<std::uint32_t> shownAt;
  surface.onRefresh = [&] {
    toolkit.now += frameMs;
    shownAt.push_back(toolkit.now);
  };
  const std::uint32_t start = toolkit.now;
  const std::uint32_t sleptBefore = toolkit.sleptMs;
  std::string line = testing::UniformPoseLine("30", 0x20);  // 768 ms
  mc.Motion(line, 0);
  while (toolkit.runTimer) {
    toolkit.ProcessEvents();
  }
  const std::uint32_t wall = toolkit.now - start;
  EXPECT_GE(wall, 768u - 1);
  EXPECT_LT(wall, 768u + 18);
  EXPECT_EQ(toolkit.sleptMs - sleptBefore, wall - 3 * shownAt.size());
  ASSERT_GE(shownAt.size(), 45u);
  for (std::size_t k = 1; k < shownAt.size(); ++k) {
    const std::uint32_t d = shownAt[k] - shownAt[k - 1];
    EXPECT_TRUE(d == 16 || d == 17) << "frame " << k << " lasted " << d;
  }
  // Sixty frames to the second, not 16 or 17 ms each.
  EXPECT_EQ(shownAt[30] - shownAt[0], 500u);
  EXPECT_EQ(robot.table.CurrentPos[1], 0x20);
}

TEST_F(MotionControlTest, DrawObjMeasuresWrappingClock) {
  toolkit.now = 0xFFFFFFF0u;
  frameMs = 0x20;
  mc.DrawObj();
  EXPECT_EQ(mc.LastDrawMs, 0x20);
  frameMs = 0;
  mc.DrawObj();
  EXPECT_EQ(mc.LastDrawMs, 0);
  EXPECT_EQ(surface.refreshes, 2);
}

}  // namespace
}  // namespace marlu
