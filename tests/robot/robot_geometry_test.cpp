// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "robot/kestan_m.h"
#include "support/fake_toolkit.h"
#include "support/recording_surface.h"

namespace marlu {
namespace {

// Starts with lo above and hi below any pixel value, so the first Add sets both.
struct Extent {
  int lo = 1 << 30;
  int hi = -(1 << 30);
  void Add(int v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

struct BoxView {
  Extent x, y, z;
  Point3D origin;  // the placement the box was given in
  std::uint32_t color = 0;
};

// Builds the figure and reads every box back in world coordinates: a front view with a distance
// far beyond the figure maps world x and z to pixels one to one, a view turned by 90 degrees maps
// world y to pixels.
class RobotGeometryTest : public ::testing::Test {
 protected:
  testing::FakeToolkit toolkit;
  testing::RecordingSurface surface;
  Sys3D sys{toolkit, surface};
  KestanM robot;
  std::vector<Point3D> origins;  // placement at every added triangle

  // Channels 1 to 24 start at 128 both as neutral and as current; the joint tests read angles as
  // offsets from that value.
  void SetUp() override {
    sys.Init3D();
    sys.ViewDistance = 1e30f;
    sys.Zoom = 1;
    sys.Ambient = 0.05f;
    sys.LightDir = Point3D{-5, -1, 5};
    sys.LightFollowsView = true;
    for (int n = 1; n <= 24; ++n) robot.table.NeutralPos[n] = robot.table.CurrentPos[n] = 128;
    // Each call that finds more triangles than recorded placements stores the current placement,
    // so origins[i] is read in Boxes as the placement of triangle i.
    sys.SetPump([this] {
      if (sys.PolyCount > static_cast<int>(origins.size())) {
        origins.push_back(Point3D{sys.PlaceX, sys.PlaceY, sys.PlaceZ});
      }
    });
  }

  std::vector<PolyEntry> Frame(float turn) {
    // Both views use the same tilt and differ only in turn; origins is cleared so its indices
    // match this scene's triangles.
    sys.ViewTilt = 270;
    sys.ViewTurn = turn;
    origins.clear();
    sys.BeginScene();
    robot.BuildRobot(sys, 0, 0, 200);
    // Copies only the PolyCount triangles that were filled, not the whole list.
    return std::vector<PolyEntry>(sys.PolyList.begin(), sys.PolyList.begin() + sys.PolyCount);
  }

  std::vector<BoxView> Boxes() {
    std::vector<PolyEntry> front = Frame(0);
    std::vector<PolyEntry> side = Frame(90);
    // 264 triangles are 22 boxes of 12 each; box i/12 owns triangle i, in the same order in both
    // views.
    EXPECT_EQ(front.size(), 264u);
    std::vector<BoxView> boxes(22);
    for (std::size_t i = 0; i < front.size(); ++i) {
      BoxView& b = boxes[i / 12];
      for (const ScreenPoint& p : front[i].Pt) {
        b.x.Add(p.X);
        // Screen rows are negated so that z reads upward, which puts the head's extent above the
        // waist's in NeutralLayout.
        b.z.Add(-p.Y);
      }
      for (const ScreenPoint& p : side[i].Pt) b.y.Add(p.X);
      // Overwritten by each of the box's 12 triangles, so it ends as the placement at its last
      // one.
      b.origin = origins[i];
      // The colour is taken from the box's first triangle only.
      if (i % 12 == 0) b.color = front[i].Color;
    }
    return boxes;
  }
};

// One pixel either way allows for rounding of corners to whole screen points.
void ExpectExtent(const Extent& e, int lo, int hi, const char* what) {
  EXPECT_NEAR(e.lo, lo, 1) << what;
  EXPECT_NEAR(e.hi, hi, 1) << what;
}

void ExpectOrigin(const Point3D& p, float x, float y, float z, const char* what) {
  EXPECT_NEAR(p.X, x, 1e-3) << what;
  EXPECT_NEAR(p.Y, y, 1e-3) << what;
  EXPECT_NEAR(p.Z, z, 1e-3) << what;
}

TEST_F(RobotGeometryTest, NeutralLayout) {
  std::vector<BoxView> b = Boxes();
  ExpectExtent(b[0].x, -160, 160, "waist x");
  ExpectExtent(b[0].y, -80, 80, "waist y");
  ExpectExtent(b[0].z, 70, 200, "waist z");
  // Frames of the +x leg's boxes (steps 4, 6, 9, 11, 13) and the -x leg's.
  const float legX[] = {100, 50, 40, 110, 110};
  // The -x leg is not a plain mirror: its last three frames sit 10 further out than the +x leg's.
  const float legXm[] = {-100, -50, -50, -120, -120};
  const float legY[] = {0, 0, 0, 85, 165};
  const float legZ[] = {-30, 20, -420, -360, -530};
  for (int i = 0; i < 5; ++i) {
    ExpectOrigin(b[1 + i].origin, legX[i], legY[i], legZ[i], "+x leg");
    ExpectOrigin(b[6 + i].origin, legXm[i], legY[i], legZ[i], "-x leg");
  }
  ExpectExtent(b[5].x, 30, 270, "+x sole x");
  ExpectExtent(b[5].y, -135, 245, "+x sole y");
  ExpectExtent(b[5].z, -560, -535, "+x sole z");
  ExpectExtent(b[10].x, -280, -40, "-x sole x");
  ExpectExtent(b[10].y, -135, 245, "-x sole y");
  ExpectExtent(b[11].x, -165, 165, "torso x");
  ExpectExtent(b[11].z, 210, 290, "torso z");
  ExpectExtent(b[12].x, -180, 180, "chest x");
  ExpectExtent(b[12].z, 300, 340, "chest z");
  ExpectExtent(b[13].x, -35, 35, "head x");
  ExpectExtent(b[13].y, -85, 85, "head y");
  ExpectExtent(b[13].z, 340, 420, "head z");
  // Arm frames all lie at y 0; the -x arm mirrors the +x arm's x exactly.
  const float armX[] = {220, 185, 265, 255};
  const float armZ[] = {310, 260, 40, 10};
  for (int i = 0; i < 4; ++i) {
    ExpectOrigin(b[14 + i].origin, armX[i], 0, armZ[i], "+x arm");
    ExpectOrigin(b[18 + i].origin, -armX[i], 0, armZ[i], "-x arm");
  }
  ExpectExtent(b[17].x, 275, 315, "+x hand x");
  ExpectExtent(b[17].y, -70, 70, "+x hand y");
  ExpectExtent(b[17].z, -270, -50, "+x hand z");
  ExpectExtent(b[21].x, -315, -275, "-x hand x");
  // Everything yellow but the head; the head's faces are blue-dominant.
  for (int i = 0; i < 22; ++i) {
    std::uint32_t c = b[i].color;
    // Red is read from the low byte and blue from bits 16 to 23 of the packed colour.
    int r = c & 0xFF, bl = (c >> 16) & 0xFF;
    if (i == 13) {
      EXPECT_GT(bl, r) << "head";
    } else {
      EXPECT_GE(r, bl) << "box " << i;
    }
  }
  // The scene's colour left after the build is the figure's own, with red 255 and blue 100.
  EXPECT_EQ(sys.ColorR, 255);
  EXPECT_EQ(sys.ColorB, 100);
}

TEST_F(RobotGeometryTest, JointAngles) {
  // 128 + 255 gives 383, beyond one byte; it reads as -180 on channel 1 but +180 on channel 4, so
  // these channels count in opposite senses.
  robot.table.CurrentPos[1] = 128 + 255;
  robot.table.CurrentPos[4] = 128 + 255;
  robot.table.CurrentPos[5] = 128 + 10;
  robot.table.CurrentPos[9] = 128 - 10;
  Frame(0);
  EXPECT_EQ(robot.JointAngle[1], -180.0f);
  EXPECT_EQ(robot.JointAngle[4], 180.0f);
  // The factor is 180/255 degrees per step, so 10 steps give about 7.06; channel 9's -10 giving
  // the same positive angle shows it turns opposite to channel 5.
  EXPECT_EQ(robot.JointAngle[5], static_cast<float>(10 * 0.7058823529411765));
  EXPECT_EQ(robot.JointAngle[9], static_cast<float>(10 * 0.7058823529411765));
  EXPECT_EQ(robot.JointAngle[2], 0.0f);
}

TEST_F(RobotGeometryTest, WaistChannelTurnsTheUpperBodyUpsideDown) {
  std::vector<BoxView> before = Boxes();
  // 128 - 255 gives -127.
  robot.table.CurrentPos[21] = 128 - 255;
  std::vector<BoxView> b = Boxes();
  ExpectOrigin(b[12].origin, 0, 0, 20, "chest frame");
  ExpectExtent(b[13].z, -100, -20, "head z");
  ExpectExtent(b[17].z, 370, 590, "+x hand z");
  // Boxes 0 to 10 are the waist and both legs; their left x and top z must not move.
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(b[i].x.lo, before[i].x.lo) << i;
    EXPECT_EQ(b[i].z.hi, before[i].z.hi) << i;
  }
}

TEST_F(RobotGeometryTest, ChestChannelMovesChestHeadAndArmsOnly) {
  std::vector<PolyEntry> before = Frame(0);
  robot.table.CurrentPos[22] = 128 + 40;
  std::vector<PolyEntry> after = Frame(0);
  auto same = [&](int box) {
    for (int i = box * 12; i < box * 12 + 12; ++i) {
      for (int k = 0; k < 3; ++k) {
        if (before[i].Pt[k].X != after[i].Pt[k].X || before[i].Pt[k].Y != after[i].Pt[k].Y) {
          return false;
        }
      }
    }
    return true;
  };
  // Boxes 0 to 11 (waist, legs, torso) keep every screen point; boxes 12 to 21 (chest, head, arms)
  // each change somewhere.
  for (int box = 0; box <= 11; ++box) EXPECT_TRUE(same(box)) << box;
  for (int box = 12; box < 22; ++box) EXPECT_FALSE(same(box)) << box;
}

TEST_F(RobotGeometryTest, SpareChannelsChangeNothing) {
  std::vector<PolyEntry> before = Frame(30);
  // Channels 23 and 24 are set to opposite extremes, yet depths and colours stay the same.
  robot.table.CurrentPos[23] = 0;
  robot.table.CurrentPos[24] = 255;
  std::vector<PolyEntry> after = Frame(30);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].Depth, after[i].Depth);
    EXPECT_EQ(before[i].Color, after[i].Color);
  }
  // An angle is still computed for channel 23 even though drawing ignores it.
  EXPECT_NE(robot.JointAngle[23], 0.0f);
}

}  // namespace
// What the analysis records is what the engine draws: every box's corners, through the same
// table and placements, in a pose where most joints are turned.
TEST_F(RobotGeometryTest, RecordedCornersAreTheDrawnBoxes) {
  // Eight channels set away from 0x80, so most joints are turned.
  const int turned[][2] = {{2, 0x60},  {4, 0xA0},  {7, 0xB0},  {9, 0x50},
                           {13, 0x90}, {18, 0x40}, {21, 0x98}, {22, 0x70}};
  for (const auto& [channel, pos] : turned) robot.table.CurrentPos[channel] = pos;
  std::vector<BoxView> drawn = Boxes();
  CornerFigureSink sink;
  // A separate figure built from a copy of the table, so the recorded corners depend only on the
  // table and not on the drawn figure's state.
  KestanM other;
  other.table = robot.table;
  other.BuildRobot(sink, 0, 0, 200);
  for (int i = 0; i < kFigureBoxes; ++i) {
    Extent x, y, z;
    for (const Point3D& p : sink.Boxes()[i]) {
      // Corners are rounded to whole units and then compared within one pixel of the drawn
      // extents.
      x.Add(static_cast<int>(std::lround(p.X)));
      y.Add(static_cast<int>(std::lround(p.Y)));
      z.Add(static_cast<int>(std::lround(p.Z)));
    }
    const std::string name(FigureBoxName(i));
    ExpectExtent(drawn[i].x, x.lo, x.hi, name.c_str());
    ExpectExtent(drawn[i].y, y.lo, y.hi, name.c_str());
    ExpectExtent(drawn[i].z, z.lo, z.hi, name.c_str());
  }
}

TEST_F(RobotGeometryTest, ColourOverrideRepaintsThatBoxAlone) {
  robot.table.CurrentPos[7] = 0xB0;
  // Channel 7 is turned so the figure is not in its neutral pose; drawWith keeps this frame's turn
  // of 20.
  const std::vector<PolyEntry> plain = Frame(20);
  auto drawWith = [&](const BoxColorOverrides& overrides) {
    sys.BeginScene();
    // The sink is given the overrides by pointer; they live through the build as the lambda's
    // reference argument.
    Sys3DFigureSink sink(sys, &overrides);
    robot.BuildRobot(sink, 0, 0, 200);
    return std::vector<PolyEntry>(sys.PolyList.begin(), sys.PolyList.begin() + sys.PolyCount);
  };
  // With an empty override table every triangle must keep its plain colour.
  const std::vector<PolyEntry> none = drawWith(BoxColorOverrides{});
  BoxColorOverrides red{};
  red[15] = FigureColor{255, 0, 0};
  const std::vector<PolyEntry> marked = drawWith(red);
  ASSERT_EQ(plain.size(), marked.size());
  ASSERT_EQ(plain.size(), none.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(none[i].Color, plain[i].Color) << i;
    EXPECT_EQ(marked[i].Depth, plain[i].Depth) << i;
    EXPECT_EQ(marked[i].Pt[0].X, plain[i].Pt[0].X) << i;
    // Box 15 owns triangles 180 to 191; only their colour changes, never their depth or position.
    if (i / 12 == 15) {
      EXPECT_NE(marked[i].Color, plain[i].Color) << i;
      // Bits 8 to 15 hold green, which a pure red override leaves at zero.
      EXPECT_EQ((marked[i].Color >> 8) & 0xFF, 0u) << "no green in a red box: " << i;
    } else {
      EXPECT_EQ(marked[i].Color, plain[i].Color) << i;
    }
  }
  // The figure's own colour is back for whatever is drawn next.
  EXPECT_EQ(sys.ColorR, 255);
  EXPECT_EQ(sys.ColorG, 255);
  EXPECT_EQ(sys.ColorB, 100);
}

}  // namespace marlu
