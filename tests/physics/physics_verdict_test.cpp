// SPDX-License-Identifier: GPL-3.0-or-later
// The verdicts of motions played under gravity: what falls, tips, strains or stands.
#include <gtest/gtest.h>

#if MARLU_HAVE_PHYSICS

#include <algorithm>

#include "analysis/posture.h"
#include "physics/physics_text.h"
#include "physics_fixture.h"

namespace marlu {
namespace {

using testing::Motion;
using testing::Moved;
using testing::PhysicsFixture;
using testing::PhysicsHome;
using testing::PoseRow;
using testing::SteppingInPlace;

const PhysicsFinding* Find(const PhysicsFileCheck& c, PhysicsKind kind) {
  auto it = std::find_if(c.findings.begin(), c.findings.end(),
                         [&](const PhysicsFinding& f) { return f.kind == kind; });
  return it == c.findings.end() ? nullptr : &*it;
}

std::string Report(const PhysicsFileCheck& c) { return PhysicsCheckText("motion", c); }

struct VerdictCase {
  const char* name;
  ChannelPositions pose;
  int ms;
  PhysicsKind kind;
  Lean lean;    // fall, tip
  int channel;  // overload
  bool falls;
};

class PhysicsVerdict : public PhysicsFixture, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(PhysicsVerdict, OnePoseFromHome) {
  const VerdictCase& c = GetParam();
  const PhysicsFileCheck check = Check(Motion({PoseRow(c.pose, c.ms)}));
  EXPECT_EQ(check.fell, c.falls) << Report(check);
  const PhysicsFinding* f = Find(check, c.kind);
  ASSERT_NE(f, nullptr) << Report(check);
  EXPECT_EQ(f->row, 0);
  if (c.kind == PhysicsKind::Overload) {
    EXPECT_EQ(f->channel, c.channel);
    EXPECT_GT(f->durationMs, 100);
  } else {
    EXPECT_EQ(f->lean, c.lean) << Report(check);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsPoses, PhysicsVerdict,
    ::testing::Values(
        // Both lower knees turned: the whole body above them leans out past the toes.
        VerdictCase{"LeanPastTheToesFallsForward", Moved({{4, 60}, {14, -60}}), 800,
                    PhysicsKind::Fall, Lean::Forward, 0, true},
        VerdictCase{"LeanPastTheHeelsFallsBackward", Moved({{4, -60}, {14, 60}}), 800,
                    PhysicsKind::Fall, Lean::Backward, 0, true},
        // A leg drawn up by hip and knee, the weight left between the feet.
        VerdictCase{"LeftLegLiftedTipsLeft", Moved({{2, 45}, {4, 45}}), 480, PhysicsKind::Tip,
                    Lean::Left, 0, false},
        VerdictCase{"RightLegLiftedTipsRight", Moved({{12, -45}, {14, -45}}), 480, PhysicsKind::Tip,
                    Lean::Right, 0, false},
        // The left arm turned into the body: blocked, its servo pushes at stall.
        VerdictCase{"ArmIntoTheBodyOverloadsItsServo", Moved({{7, 60}}), 800, PhysicsKind::Overload,
                    Lean::Forward, 7, false}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

TEST_F(PhysicsFixture, ArmCaseIsACollisionOfTheArmWithTheBody) {
  // The overload case's premise, from the static check: the arm goes into the body.
  const PostureModel posture(RobotDescription{}, PhysicsHome());
  const FrameAnalysis a = AnalyseFrame(posture, PlaceFigure(PhysicsHome(), Moved({{7, 60}})));
  if (!a.collisionsChecked) GTEST_SKIP() << "collisions are not checked in this build";
  bool armInBody = false;
  for (const BoxCollision& c : a.collisions) {
    const int arm = std::max(c.a, c.b);
    armInBody = armInBody || (arm >= *FigureBoxIndex("左肩") && arm <= *FigureBoxIndex("左前腕") &&
                              std::min(c.a, c.b) <= *FigureBoxIndex("頭"));
  }
  EXPECT_TRUE(armInBody);
}

TEST_F(PhysicsFixture, StillPoseFindsNothing) {
  const PhysicsFileCheck check = Check(Motion({PoseRow(PhysicsHome(), 768)}));
  EXPECT_FALSE(check.fell);
  EXPECT_TRUE(check.findings.empty()) << Report(check);
  EXPECT_LT(check.maxTiltDeg, 1);
  EXPECT_EQ(check.durationMs, 768);
}

TEST_F(PhysicsFixture, SteppingStandsAtItsSpeedAndFallsAtFourTimesIt) {
  const PhysicsFileCheck written = Check(SteppingInPlace(480, 320));
  EXPECT_FALSE(written.fell) << Report(written);
  EXPECT_EQ(Find(written, PhysicsKind::Fall), nullptr) << Report(written);
  EXPECT_EQ(Find(written, PhysicsKind::Tip), nullptr) << Report(written);

  const PhysicsFileCheck quick = Check(SteppingInPlace(480 / 4, 320 / 4));
  EXPECT_TRUE(quick.fell) << Report(quick);
  const PhysicsFinding* fall = Find(quick, PhysicsKind::Fall);
  ASSERT_NE(fall, nullptr) << Report(quick);
  // The fall is placed in the row that plays when it happens.
  std::int32_t rowStart = 0;
  for (int r = 0; r < fall->row; ++r) rowStart += r % 4 == 1 || r % 4 == 2 ? 80 : 112;
  EXPECT_GE(fall->atMs, rowStart) << Report(quick);
  // A fall ends the check: nothing is judged after it.
  for (const PhysicsFinding& f : quick.findings) EXPECT_LE(f.atMs, fall->atMs);
}

TEST(PhysicsText, FindingsReadAsTheStaticChecksDo) {
  PhysicsFileCheck c;
  c.durationMs = 1200;
  c.steps = 1100;
  c.maxTiltDeg = 62.4;
  c.fell = true;
  PhysicsFinding fall;
  fall.kind = PhysicsKind::Fall;
  fall.row = 3;
  fall.atMs = 950;
  fall.lean = Lean::Left;
  fall.angleDeg = 45.3;
  PhysicsFinding overload;
  overload.kind = PhysicsKind::Overload;
  overload.row = 1;
  overload.channel = 7;
  overload.durationMs = 340;
  PhysicsFinding tip;
  tip.kind = PhysicsKind::Tip;
  tip.row = 2;
  tip.lean = Lean::Right;
  tip.angleDeg = 7.4;
  c.findings = {overload, tip, fall};
  // A tip is a warning, as marginal balance is; falls and strained servos are errors.
  EXPECT_EQ(PhysicsCheckText("walk.txt", c),
            "walk.txt:2: error: overload: 過負荷：G 340 ms\n"
            "walk.txt:3: warning: tip: 傾き：右へ 7°\n"
            "walk.txt:4: error: fall: 転倒：左へ（胴の傾き 45°）\n"
            "walk.txt: 3 findings, 1200 ms, 1100 steps, largest tilt 62, fell; 2 errors, 1 "
            "warning\n");
  const std::string json = PhysicsCheckJson({{"walk.txt", c}});
  EXPECT_NE(json.find("\"schema\": 2"), std::string::npos) << json;
  EXPECT_NE(json.find("\"severity\": \"warning\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"kind\": \"fall\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"direction\": \"left\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"line\": 4"), std::string::npos) << json;
}

}  // namespace
}  // namespace marlu

#else

TEST(PhysicsVerdict, NotAvailable) {
  GTEST_SKIP() << "physics is not available: built without MuJoCo";
}

#endif
