// SPDX-License-Identifier: GPL-3.0-or-later
// Balance over whole motions: the pose rests where the robot would rest, rolling from the face it
// stood on in the frame before. Hand-written plausible motions give no false fall; clearly
// impossible ones still fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analysis/finding_text.h"
#include "analysis/motion_check.h"
#include "robot/figure.h"
#include "support/plausible_motions.h"

namespace marlu {
namespace {

using testing::HandRow;

ChannelTable SampleTable() {
  ChannelTable t;
  for (int n = 1; n <= kChannels; ++n) t.NeutralPos[n] = 0x80;
  return t;
}

MotionTable TableOf(const std::vector<HandRow>& rows) {
  return ReadMotionTable(testing::HandMotionText(rows));
}

int Box(const char* name) { return *FigureBoxIndex(name); }

struct Outcome {
  const char* name;
  std::vector<HandRow> rows;
  Verdict worst;       // the worst balance verdict over the motion
  double maxRoll;      // no balance finding rolls further than this
  const char* scuffs;  // the foot named by a floor finding, or nothing
  bool lean;           // a lean finding
};

void PrintTo(const Outcome& o, std::ostream* os) { *os << o.name; }

class PlausibleMotions : public ::testing::TestWithParam<Outcome> {};

TEST_P(PlausibleMotions, BalanceNamesWhatTheRobotWouldDo) {
  const Outcome& o = GetParam();
  const ChannelTable table = SampleTable();
  const PostureModel model(RobotDescription{}, table.NeutralPos);
  const FileCheck check = CheckMotionTable(model, table, TableOf(o.rows), 1, 60);
  Verdict worst = Verdict::Stable;
  std::vector<int> floors;
  bool lean = false;
  std::string all;
  for (const RowFinding& r : check.findings) {
    const Finding& f = r.finding;
    all += std::to_string(r.row + 1) + ": " + FindingText(f) + "\n";
    if (f.kind == FindingKind::Balance) {
      worst = std::max(worst, f.verdict);
      if (f.verdict == Verdict::Tips) {
        EXPECT_LE(f.rollDeg, o.maxRoll) << all;
      }
    }
    if (f.kind == FindingKind::Floor) floors.insert(floors.end(), f.boxes.begin(), f.boxes.end());
    lean = lean || f.kind == FindingKind::Lean;
    EXPECT_NE(f.kind, FindingKind::Collision) << all;
  }
  EXPECT_EQ(worst, o.worst) << all;
  if (o.scuffs) {
    EXPECT_EQ(floors, std::vector<int>{Box(o.scuffs)}) << all;
  } else {
    EXPECT_TRUE(floors.empty()) << all;
  }
  EXPECT_EQ(lean, o.lean) << all;
}

INSTANTIATE_TEST_SUITE_P(
    HandWritten, PlausibleMotions,
    ::testing::Values(
        // The swing foot passes under the sole it stands on: a scuff, not a fall.
        Outcome{"WalkShiftingWeightFirst", testing::WalkShiftingWeightFirst(), Verdict::Marginal, 0,
                "左足", false},
        Outcome{"MarchShiftingWeightFirst", testing::MarchShiftingWeightFirst(), Verdict::Marginal,
                0, nullptr, false},
        // Each lifted foot rocks the robot over onto it until it comes back down: a tip.
        Outcome{"MarchWithoutShift", testing::MarchWithoutShift(), Verdict::Tips, 8, nullptr,
                false},
        Outcome{"LegLiftWithoutShift", testing::LegLiftWithoutShift(), Verdict::Tips, 16, nullptr,
                false},
        // Leaning back, the centre of mass passes the heels and the robot goes over.
        Outcome{"Lean28Backwards", testing::Lean28(true), Verdict::Falls, 0, nullptr, true},
        // Leaning forward it stands, over its long toes: the lean is named all the same.
        Outcome{"Lean28Forwards", testing::Lean28(false), Verdict::Stable, 0, nullptr, true},
        Outcome{"Bow", testing::Bow(), Verdict::Stable, 0, nullptr, false},
        Outcome{"Squat", testing::Squat(), Verdict::Stable, 0, nullptr, false}),
    [](const ::testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

// A leg lifted without a weight shift: the rigid pose rolls over the stance sole's inner edge
// until the lifted foot comes down, and rests on both feet, tilted.
TEST(BalanceRoll, LiftedLegRollsOntoItsFootAndCarriesTheStanceOn) {
  const ChannelTable table = SampleTable();
  const PostureModel model(RobotDescription{}, table.NeutralPos);
  ChannelPositions lifted = table.NeutralPos;
  for (const auto& [channel, pos] : testing::LeftLeg(48, 96)) {
    lifted[channel] = static_cast<std::int16_t>(pos);
  }
  const Balance b = AnalyseBalance(model, PlaceFigure(table.NeutralPos, lifted));
  EXPECT_EQ(b.verdict, Verdict::Tips);
  EXPECT_GT(b.rollDeg, 3);
  EXPECT_LT(b.rollDeg, 45);
  EXPECT_LT(b.margin, 0) << "the face it stood on: the right sole, the weight beside it";
  EXPECT_EQ(b.touching, (std::vector<int>{Box("右足首"), Box("右足")}));
  EXPECT_TRUE(std::find(b.restingOn.begin(), b.restingOn.end(), Box("左足")) != b.restingOn.end());
  // The next frame of the same pose starts where this one came to rest: nothing rolls further.
  const Balance again = AnalyseBalance(model, PlaceFigure(table.NeutralPos, lifted), b.after);
  EXPECT_NEAR(again.rollDeg, b.rollDeg, 0.5) << "the feet stay tilted";
  EXPECT_EQ(again.restingOn, b.restingOn);
  // A higher tip angle lets the same roll pass.
  RobotDescription loose;
  loose.tipDeg = 30;
  const PostureModel lenient(loose, table.NeutralPos);
  EXPECT_NE(AnalyseBalance(lenient, PlaceFigure(table.NeutralPos, lifted)).verdict, Verdict::Tips);
}

// An arm that swings from behind the hip to in front of it in one frame passes through it.
TEST(MotionSweep, OneFrameRowIsCheckedBetweenItsEnds) {
  if (!BuiltInCollisionCheck().Checked()) GTEST_SKIP() << "a build without the collision library";
  const ChannelTable table = SampleTable();
  const PostureModel model(RobotDescription{}, table.NeutralPos);
  ChannelPositions behind = table.NeutralPos, before = table.NeutralPos;
  behind[7] = before[7] = 0x88;
  behind[8] = 0x40;
  before[8] = 0xC0;
  for (const ChannelPositions& end : {behind, before}) {
    ASSERT_TRUE(AnalyseFrame(model, PlaceFigure(table.NeutralPos, end)).collisions.empty());
  }
  for (std::int32_t ms : {16, 32, 768}) {
    const MotionAnalysis m = AnalyseMotion(model, behind, before, ms, 60);
    const bool hip = std::any_of(m.findings.begin(), m.findings.end(), [](const Finding& f) {
      return f.kind == FindingKind::Collision &&
             f.boxes == std::vector<int>{Box("左股"), Box("左ひじ")};
    });
    EXPECT_TRUE(hip) << ms << " ms: " << FindingsText(m.findings);
    EXPECT_EQ(m.frames, static_cast<int>(FrameTimes(ms, 60).size())) << "frames are the clock's";
  }
}

}  // namespace
}  // namespace marlu
