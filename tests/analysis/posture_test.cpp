// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/posture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "analysis/finding_text.h"
#include "analysis/motion_check.h"
#include "robot/figure.h"
#include "robot/kestan_m.h"
#include "robot/motion_control.h"
#include "support/plausible_motions.h"

namespace marlu {
namespace {

// The sample DEF.INI's home: every channel at 0x80.
ChannelPositions Home() {
  ChannelPositions p{};
  for (int n = 1; n <= kChannels; ++n) p[n] = 0x80;
  return p;
}

ChannelPositions With(std::initializer_list<std::pair<int, int>> moved) {
  ChannelPositions p = Home();
  for (const auto& [channel, pos] : moved) p[channel] = static_cast<std::int16_t>(pos);
  return p;
}

int Box(const char* name) { return *FigureBoxIndex(name); }

std::vector<int> Boxes(std::initializer_list<const char*> names) {
  std::vector<int> out;
  for (const char* n : names) out.push_back(Box(n));
  std::sort(out.begin(), out.end());
  return out;
}

class Posture : public ::testing::Test {
 protected:
  PostureModel model{RobotDescription{}, Home()};
  FrameAnalysis At(const ChannelPositions& p) {
    return AnalyseFrame(model, PlaceFigure(Home(), p));
  }
};

TEST_F(Posture, HomeStandsOnBothSolesWithoutCollision) {
  const FrameAnalysis a = At(Home());
  EXPECT_EQ(a.balance.verdict, Verdict::Stable);
  EXPECT_GT(a.balance.margin, 100);
  EXPECT_NEAR(a.balance.leanDeg, 0, 1e-6);
  // The soles' bottom faces, and the ankles whose blocks reach down to them.
  EXPECT_EQ(a.balance.touching, Boxes({"左足首", "左足", "右足首", "右足"}));
  for (int b : a.balance.touching) EXPECT_TRUE(model.IsFoot(b));
  EXPECT_NEAR(a.balance.floorNormal.Z, -1, 1e-9);
  EXPECT_NEAR(a.balance.floorOffset, 560, 1e-3);
  // The hull of both soles: from the -x sole's outer edge to the +x sole's.
  ASSERT_EQ(a.balance.supportPolygon.size(), 4u);
  for (const Point3D& p : a.balance.supportPolygon) {
    EXPECT_TRUE(p.X == -280 || p.X == 270) << p.X;
    EXPECT_TRUE(p.Y == -135 || p.Y == 245) << p.Y;
  }
  EXPECT_TRUE(a.support.empty());
  EXPECT_EQ(a.collisionsChecked, BuiltInCollisionCheck().Checked());
  EXPECT_TRUE(a.collisions.empty());
  // Boxes that meet at home never count: the ankle block stands inside its sole. The waist and
  // the upper arm hanging beside it do not meet, so they are tested.
  EXPECT_FALSE(model.Allowed(Box("腰"), Box("左上腕")));
  EXPECT_TRUE(model.Allowed(Box("左足首"), Box("左足")));
  EXPECT_TRUE(model.Allowed(Box("左足"), Box("左足首")));
}

// Blocks joined by a joint meet where the real robot's brackets clear, so a slight turn puts
// them into each other; they never count, whether they meet at home or not.
TEST_F(Posture, BoxesJoinedByAJointNeverCount) {
  struct Pair {
    const char* a;
    const char* b;
    bool jointed;
  };
  for (const Pair& p : std::initializer_list<Pair>{
           {"腰", "胴", true},          // the upper body's pivot, apart at home
           {"腰", "左股", true},        // the hip's turn
           {"左もも", "左すね", true},  // the knee's two servos, no block between them
           {"胸", "頭", true},          // one part
           {"胸", "右肩", true},        // the right arm hangs from the chest built again
           {"左ひじ", "左前腕", true},
           {"腰", "左もも", false},  // two joints apart
           {"左股", "左すね", false},
           {"胴", "左肩", false},
           {"左足", "右足", false},
       }) {
    EXPECT_EQ(KestanM::Jointed(Box(p.a), Box(p.b)), p.jointed) << p.a << "×" << p.b;
    EXPECT_EQ(KestanM::Jointed(Box(p.b), Box(p.a)), p.jointed) << p.b << "×" << p.a;
    if (p.jointed) {
      EXPECT_TRUE(model.Allowed(Box(p.a), Box(p.b))) << p.a << "×" << p.b;
    }
  }
  // The upper body bent back onto the waist, the hip turned onto it, the forearm onto the elbow.
  for (const ChannelPositions& pose :
       {With({{21, 0x80 - 12}}), With({{1, 0x80 - 12}, {11, 0x80 + 12}}),
        With({{10, 0x80 - 12}})}) {
    for (const BoxCollision& c : At(pose).collisions) {
      EXPECT_FALSE(KestanM::Jointed(c.a, c.b)) << FigureBoxName(c.a) << "×" << FigureBoxName(c.b);
    }
  }
  EXPECT_TRUE(At(With({{21, 0x80 - 12}})).collisions.empty());
}

// With all the mass in the head, the centre of mass is the head's centre, 220 units above the
// upper body's pivot at z 160. Leaning the upper body back by t moves it to y = -220 sin t; the
// soles' heels stand at y -135, so the margin is 135 - 220 sin t and its sign flips at
// asin(135/220) = 37.86 degrees, between 53 and 54 units of channel 21. Past it the rigid pose
// rolls back over its heels and does not come to rest on its feet: a fall.
TEST(PostureBalance, MarginFlipsWhereTheCentreOfMassLeavesTheSupport) {
  RobotDescription d;
  for (auto& m : d.mass) m = 0.0;
  d.mass[static_cast<std::size_t>(Box("頭"))] = 1.0;
  const PostureModel model(d, Home());
  for (int units : {0, 30, 53, 54, 70}) {
    const Balance b = AnalyseBalance(model, PlaceFigure(Home(), With({{21, 0x80 + units}})));
    const double t = units * 180.0 / 255 * std::numbers::pi / 180;
    EXPECT_NEAR(b.margin, 135 - 220 * std::sin(t), 0.01) << units;
    EXPECT_NEAR(b.centreOnFloor.Z, -560, 1e-3);
    EXPECT_EQ(b.verdict, units <= 30   ? Verdict::Stable
                         : units == 53 ? Verdict::Marginal
                                       : Verdict::Falls)
        << units;
  }
}

// The first thing a new user tries: one foot kicked high behind, the weight left where it was.
// Set down on the other sole, the pose rolls over its inner edge and nothing catches it before
// the hanging arm: it falls.
TEST_F(Posture, OneLegLiftWithoutWeightShiftTips) {
  const FrameAnalysis a = At(With({{2, 0xC0}, {3, 0xC0}, {4, 0x60}}));
  EXPECT_EQ(a.balance.verdict, Verdict::Falls);
  EXPECT_LT(a.balance.margin, -30);
  EXPECT_EQ(a.balance.touching, Boxes({"右足首", "右足"}));
  EXPECT_EQ(a.support, Boxes({"左前腕"})) << "where it lands";
}

// Thigh forward, knee folded back: the lifted foot's toe comes down level with the other sole.
TEST_F(Posture, LegSwungForwardRestsOnOneSoleAndThatToe) {
  const FigureBoxes boxes = PlaceFigure(Home(), With({{2, 0x50}, {3, 0xBC}}));
  const FrameAnalysis a = AnalyseFrame(model, boxes);
  EXPECT_EQ(a.balance.touching, Boxes({"左足", "右足首", "右足"}));
  EXPECT_LT(a.balance.leanDeg, 0.5);
  // The right sole's four corners and the left toe's outer corner.
  EXPECT_EQ(a.balance.supportPolygon.size(), 5u);
  const BoxCorners& foot = boxes[static_cast<std::size_t>(Box("左足"))];
  const Balance& b = a.balance;
  int toeOnFloor = 0;
  for (int c = 0; c < 8; ++c) {
    const Point3D p = foot[static_cast<std::size_t>(c)];
    const double above =
        b.floorOffset - (p.X * b.floorNormal.X + p.Y * b.floorNormal.Y + p.Z * b.floorNormal.Z);
    // Corners a, b, e and f stand at the sole's toe end.
    const bool toe = c == 0 || c == 1 || c == 4 || c == 5;
    if (toe) {
      toeOnFloor += above <= 2 ? 1 : 0;
    } else {
      EXPECT_GT(above, 2) << "heel corner " << c;
    }
  }
  EXPECT_GE(toeOnFloor, 1);
  EXPECT_TRUE(a.support.empty()) << "feet only";
  EXPECT_EQ(a.balance.verdict, Verdict::Stable);
}

TEST_F(Posture, ShoulderSwungInCollidesAndNamesThePair) {
  if (!BuiltInCollisionCheck().Checked()) GTEST_SKIP() << "a build without the collision library";
  // Just past home the upper arm starts cutting into the waist.
  FrameAnalysis a = At(With({{7, 0x8A}}));
  ASSERT_FALSE(a.collisions.empty());
  EXPECT_EQ(a.collisions[0].a, Box("腰"));
  EXPECT_EQ(a.collisions[0].b, Box("左上腕"));

  a = At(With({{7, 0xD8}}));
  double depth = 0;
  for (const BoxCollision& c : a.collisions) {
    if (c.a == Box("腰") && c.b == Box("左上腕")) depth = c.depth;
  }
  EXPECT_GT(depth, 100);
  Finding f;
  f.kind = FindingKind::Collision;
  f.boxes = {Box("左上腕"), Box("腰")};
  f.depth = 113.2;
  EXPECT_EQ(FindingText(f), "干渉：左上腕×腰（深さ 113）");
}

TEST_F(Posture, SquatOntoTheHandsIsASupportFinding) {
  // Both thighs raised far forward, knees bent: the rigid pose comes to rest on the forearms.
  const FrameAnalysis a = At(With({{2, 0x30}, {12, 0xD0}, {3, 0x60}, {13, 0xA0}}));
  EXPECT_EQ(a.support, Boxes({"左前腕", "右前腕"}));
  Finding f;
  f.kind = FindingKind::Support;
  f.boxes = a.support;
  EXPECT_EQ(FindingText(f), "接地：左前腕、右前腕");
}

// Tests collisions, finding none: the reports of a check that does test them, in any build.
class NoneFound final : public CollisionCheck {
 public:
  bool Checked() const override { return true; }
  void Find(const FigureBoxes&, const std::vector<std::pair<int, int>>&, double,
            std::vector<BoxCollision>&) const override {}
};

// The Windows build goes without the collision library: every report says that collisions went
// unchecked, so that silence is never read as none found; a check that tests them says nothing.
TEST(PostureReport, ACheckThatTestsNoCollisionsSaysSo) {
  const NoneFound noneFound;
  struct Case {
    const char* name;
    const CollisionCheck& collisions;
    bool checked;
  };
  ChannelTable table;
  table.NeutralPos = Home();
  const MotionTable motions =
      ReadMotionTable(testing::HandMotionText({{"30", {}}, {"30", {{7, 10}}}}));
  std::map<bool, std::string> summaries;
  for (const Case& c :
       {Case{"unchecked", NoCollisionCheck(), false}, Case{"checked", noneFound, true}}) {
    SCOPED_TRACE(c.name);
    const PostureModel model(RobotDescription{}, Home(), c.collisions);
    EXPECT_EQ(AnalyseFrame(model, PlaceFigure(Home(), Home())).collisionsChecked, c.checked);
    const FileCheck check = CheckMotionTable(model, table, motions, 1, 60);
    ASSERT_GT(check.frames, 0);
    EXPECT_EQ(check.collisionsChecked, c.checked);
    summaries[c.checked] = CheckFileText("a.txt", check);
    EXPECT_EQ(summaries[c.checked].find(kCollisionsNotChecked) != std::string::npos, !c.checked)
        << summaries[c.checked];
    const std::string json = CheckJson({CheckedFile{"a.txt", check}});
    EXPECT_NE(json.find(std::string("\"collisions_checked\": ") + (c.checked ? "true" : "false")),
              std::string::npos)
        << json;
  }
  // The same motion, the same report, but for those words at the end of its summary.
  std::string expected = summaries[true];
  ASSERT_FALSE(expected.empty());
  expected.insert(expected.size() - 1, ", " + std::string(kCollisionsNotChecked));
  EXPECT_EQ(summaries[false], expected);
}

// 70 degrees in 32 ms: far beyond a hobby servo's 430 degrees a second.
TEST_F(Posture, FastRowExceedsTheSpeed) {
  const MotionAnalysis m = AnalyseMotion(model, Home(), With({{8, 0x80 + 99}}), 32, 60);
  ASSERT_EQ(m.findings.size(), 1u) << FindingsText(m.findings);
  const Finding& f = m.findings[0];
  EXPECT_EQ(f.kind, FindingKind::Speed);
  EXPECT_EQ(f.channel, 8);
  EXPECT_NEAR(f.degPerS, 99 * 180.0 / 255 / 0.032, 1e-9);
  EXPECT_EQ(FindingText(f), "速度超過：H 2184°/s");
  EXPECT_EQ(m.frames, 2);
  // The same turn over two seconds is within the rated speed.
  EXPECT_TRUE(AnalyseMotion(model, Home(), With({{8, 0x80 + 99}}), 2000, 60).findings.empty());
}

// The link hands over a line as it came, the motion file's reader a converted one: cut short in
// the last field, unpadded and padded, both read as the robot reads them.
TEST_F(Posture, PoseLineReadAsTheRobotReadsItPaddedOrNot) {
  std::string line = "O02";
  for (int n = 1; n <= kChannels; ++n) line += n == 8 ? " E3" : " 80";
  ASSERT_EQ(line.size(), kPoseLineLength);
  line.pop_back();  // channel 24 reads "8"
  const ChannelPositions target = With({{8, 0x80 + 99}, {24, 8}});
  const MotionAnalysis expected = AnalyseMotion(model, Home(), target, 32, 60);
  ASSERT_FALSE(expected.findings.empty());
  std::string padded = line;
  padded.resize(kPoseLineLength, ' ');
  for (const std::string& l : {line, padded}) {
    const MotionAnalysis m = AnalysePoseLine(model, Home(), l, 60);
    EXPECT_EQ(FindingsText(m.findings), FindingsText(expected.findings)) << '"' << l << '"';
    EXPECT_EQ(m.frames, expected.frames);
  }
}

TEST(PostureMotion, RangeLimitsAndTheWorstFrameOfEachKind) {
  if (!BuiltInCollisionCheck().Checked()) GTEST_SKIP() << "a build without the collision library";
  RobotDescription d;
  d.limit[9] = AngleLimit{-30, 30};
  const PostureModel model(d, Home());
  const ChannelPositions target = With({{9, 0x80 - 64}, {7, 0xD8}});
  const MotionAnalysis m = AnalyseMotion(model, Home(), target, 480, 60);
  // The worst depth of each pair over every frame, found frame by frame here.
  std::map<std::pair<int, int>, std::pair<double, int>> deepest;
  const std::vector<std::int32_t> times = FrameTimes(480, 60);
  for (std::int32_t t : times) {
    const FrameAnalysis a =
        AnalyseFrame(model, PlaceFigure(Home(), PositionsAt(Home(), target, 480, t)));
    for (const BoxCollision& c : a.collisions) {
      auto& kept = deepest[{c.a, c.b}];
      if (c.depth > kept.first) kept = {c.depth, t};
    }
  }
  ASSERT_FALSE(deepest.empty());
  int ranges = 0;
  std::size_t collisions = 0;
  for (const Finding& f : m.findings) {
    if (f.kind == FindingKind::Range) {
      ++ranges;
      EXPECT_EQ(f.channel, 9);
      EXPECT_EQ(f.limit, -30);
      EXPECT_EQ(FindingText(f), "可動範囲外：I -45°（限界 -30°）");
    }
    if (f.kind == FindingKind::Collision) {
      ++collisions;
      const auto& [depth, at] = deepest.at({f.boxes[0], f.boxes[1]});
      EXPECT_EQ(f.depth, depth);
      EXPECT_EQ(f.atMs, at);
    }
  }
  EXPECT_EQ(ranges, 1);
  EXPECT_EQ(collisions, deepest.size());
  EXPECT_EQ(m.frames, static_cast<int>(times.size()));
}

TEST(PostureMotion, FramesFollowTheInterpolation) {
  EXPECT_EQ(FrameTimes(48, 60), (std::vector<std::int32_t>{17, 33, 48}));
  EXPECT_EQ(FrameTimes(1, 60), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(FrameTimes(768, 60).size(), 47u);
  // The worked example of the frame loop: 10 to 20 over 48 ms, halves to even.
  ChannelPositions start{}, target{};
  start[1] = 10;
  target[1] = 20;
  EXPECT_EQ(PositionsAt(start, target, 48, 20)[1], 14);
  start[1] = 10;
  target[1] = 11;
  EXPECT_EQ(PositionsAt(start, target, 16, 8)[1], 10);
}

}  // namespace
}  // namespace marlu
