// SPDX-License-Identifier: GPL-3.0-or-later
// The player's path worked out without a robot: the rows it visits are the rows the real player
// plays, a stop raised during a row included, and what a row's line does is what Motion makes of
// the player's line.
#include "motions/player_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/numtext.h"
#include "robot/motion_control.h"
#include "support/case_names.h"
#include "support/fake_toolkit.h"
#include "support/folder_files.h"

namespace marlu {
namespace {

// Rows whose motion time is their row number, so every played line tells where it came from.
MotionTable TableOf(const std::vector<std::string>& tails) {
  std::string text;
  for (std::size_t r = 0; r < tails.size(); ++r) {
    text += "@";
    AppendHex2(text, static_cast<int>(r), true);
    text += "A80" + tails[r] + "\r\n";
  }
  return ReadMotionTable(text);
}

struct WalkCase {
  const char* name;
  std::vector<std::string> tails;  // step and stop target of each row
  int first;
  int repeats;
  int stopAt;  // a stop pressed while this row plays; -1 never
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class WalkPlayerPathTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkPlayerPathTest, VisitsTheRowsThePlayerPlays) {
  const WalkCase& c = GetParam();
  const MotionTable table = TableOf(c.tails);

  testing::TempFolder dir;
  ASSERT_TRUE(dir.Valid());
  testing::FakeToolkit toolkit;
  testing::FolderFiles files(dir.Utf8());
  ChannelTable channels;
  std::vector<int> played;
  MotionPlayer* playing = nullptr;
  MotionPlayer player(
      toolkit, files, channels,
      [&](std::string& line, std::int16_t) {
        played.push_back(ReadHexField(line, 1));
        if (played.back() == c.stopAt) playing->StopBtn_Click();
        return std::string();
      },
      [&] { return c.repeats; });
  playing = &player;
  player.PlayTable(table, c.first);

  std::vector<int> walked;
  int row = c.first;
  int repeats = c.repeats;
  bool stopFlag = false;
  WalkPlayerPath(table, row, repeats, stopFlag, [&](int r) {
    walked.push_back(r);
    if (r == c.stopAt) stopFlag = true;
    return true;
  });
  EXPECT_EQ(walked, played);
  EXPECT_EQ(stopFlag, player.StopFlag());
  EXPECT_GE(repeats, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, WalkPlayerPathTest,
    ::testing::Values(
        // 0 step 1; 1 step 1 stop 5; 2 step 1; 3 step -2; 4 step 1; 5 step 0.
        WalkCase{"LoopRunsOut",
                 {",+01!00", ",+01!05", ",+01!00", ",-02!00", ",+01!00", ",+00!00"},
                 0,
                 2,
                 -1},
        WalkCase{"StopInsideTheLoop",
                 {",+01!00", ",+01!05", ",+01!00", ",-02!00", ",+01!00", ",+00!00"},
                 0,
                 9,
                 2},
        WalkCase{"StopOnTheExitRow",
                 {",+01!00", ",+01!05", ",+01!00", ",-02!00", ",+01!00", ",+00!00"},
                 0,
                 9,
                 1},
        WalkCase{"RepeatsBelowOneCountAsOne",
                 {",+01!00", ",+01!05", ",+01!00", ",-02!00", ",+01!00", ",+00!00"},
                 0,
                 0,
                 -1},
        WalkCase{"FromARowInside", {",+01!00", ",+01!00", ",+01!00", ",+00!00"}, 2, 1, -1},
        WalkCase{"StepOutOfTheTable", {",+01!00", ",-05!00"}, 0, 1, -1},
        WalkCase{"StepOntoAnEmptyRow", {",+03!00", ",+00!00"}, 0, 1, -1},
        WalkCase{"StopTargetOutsideTheTable", {",+01!1FF", ",-01!00"}, 0, 1, -1}),
    testing::CaseName{});

TEST(WalkPlayerPathTest, EndsWhereTheVisitSays) {
  // A loop without a way out.
  const MotionTable table = TableOf({",+01!00", ",-01!00"});
  int row = 0;
  int repeats = 1;
  bool stopFlag = false;
  std::vector<int> walked;
  WalkPlayerPath(table, row, repeats, stopFlag, [&](int r) {
    walked.push_back(r);
    return walked.size() < 5;
  });
  EXPECT_EQ(walked, (std::vector<int>{0, 1, 0, 1, 0}));
  EXPECT_EQ(row, 0) << "left at the row where the walk ended";
}

TEST(PlayedMotionTest, IsWhatMotionMakesOfThePlayersLine) {
  ChannelTable channels;
  for (int n = 1; n <= kChannels; ++n) channels.Trim[n] = 3;
  for (const std::string pose : {"@30A80", "@30A8", "@30", "@", "@00A80B70", "@FFA80",
                                 "@3\xEF\xBC\x90"
                                 "A80B",
                                 "@30\xEF\xBC\xA1"
                                 "80",
                                 "@30A\xEF\xBC\x98"}) {
    SCOPED_TRACE(pose);
    std::string line = ConvMotionLine(channels, pose);
    const bool moves = FateOf(line, false) == LineFate::Accepted;
    if (moves) line.resize(kPoseLineLength, ' ');
    EXPECT_EQ(PoseMoves(pose), moves);
    EXPECT_EQ(PlayedMotionMs(pose), moves ? MotionTimeMsOf(line) : 0);
  }
}

}  // namespace
}  // namespace marlu
