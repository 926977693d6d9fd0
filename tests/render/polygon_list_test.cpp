// SPDX-License-Identifier: GPL-3.0-or-later
// The polygon list: shading, the depth sort, the list's limit and the pump calls of a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "render/engine_fixture.h"
#include "support/case_names.h"

namespace marlu::testing {
namespace {

// A triangle in the plane z = `z`, its normal along +z.
void AddFlat(Sys3D& sys, float z, float x = 0) {
  // The corners run x, x+10, x+10 in X and 0, 0, 10 in Y, so in the flat view the triangle's depth
  // is 3z.
  sys.AddTriangle({x, 0, z}, {x + 10, 0, z}, {x + 10, 10, z});
}

// Without Init3D, BeginScene shows the message through the toolkit, asks it to end and returns
// false, and the surface is never cleared.
TEST_F(EngineTest, BeginSceneBeforeInit3DShowsTheMessageAndEnds) {
  EXPECT_FALSE(sys.BeginScene());
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0], "描画システムが起動していません");
  EXPECT_TRUE(toolkit.ended);
  EXPECT_EQ(surface.clears, 0);
}

// BeginScene resets the list and the placement's offsets and rotation, but a colour set before it
// carries over.
TEST_F(EngineTest, BeginSceneEmptiesTheListAndPlacementButKeepsTheColour) {
  StartFlatView();
  sys.SetColor(10, 20, 30);
  sys.SetPlacement(1, 2, 3, "X5");
  AddFlat(sys, 0);
  ASSERT_TRUE(sys.BeginScene());
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_FALSE(toolkit.ended);
  EXPECT_EQ(sys.PolyCount, 0);
  EXPECT_EQ(sys.PlaceX, 0.0f);
  EXPECT_EQ(sys.PlaceY, 0.0f);
  EXPECT_EQ(sys.PlaceZ, 0.0f);
  EXPECT_EQ(sys.PlaceRot, "");
  EXPECT_EQ(sys.ColorR, 10);
  EXPECT_EQ(sys.ColorG, 20);
  EXPECT_EQ(sys.ColorB, 30);
  // The placement is gone from the points too.
  sys.AddTriangle({4, 0, 0}, {4, 0, 0}, {4, 0, 0});
  EXPECT_EQ(sys.PolyList[0].Pt[0].X, 4);
  EXPECT_EQ(sys.PolyList[0].Pt[0].Y, 0);
}

// Placement (100, 50, 0) shifts every point, so (0, 0, 1) lands on (100, -50). The depth 6 is the
// corners' z summed: 1 + 2 + 3. PolyOrder starts as the adding order.
TEST_F(EngineTest, AddedTriangleIsPlacedProjectedAndCounted) {
  StartFlatView();
  ASSERT_TRUE(sys.BeginScene());
  sys.SetPlacement(100, 50, 0, "");
  sys.AddTriangle({0, 0, 1}, {10, 0, 2}, {10, 10, 3});
  ASSERT_EQ(sys.PolyCount, 1);
  EXPECT_EQ(sys.PolyOrder[0], 0);
  const PolyEntry& e = sys.PolyList[0];
  EXPECT_EQ(e.Pt[0].X, 100);
  EXPECT_EQ(e.Pt[0].Y, -50);
  EXPECT_EQ(e.Pt[1].X, 110);
  EXPECT_EQ(e.Pt[1].Y, -50);
  EXPECT_EQ(e.Pt[2].X, 110);
  EXPECT_EQ(e.Pt[2].Y, -60);
  EXPECT_EQ(e.Depth, 6.0f);
  EXPECT_EQ(pumps, 1);
}

// base is the colour given to SetColor; want is the packed colour expected after shading.
struct ShadeCase {
  const char* name;
  float ambient;
  Point3D light;
  Point3D tri[3];
  std::int16_t base[3];
  int want[3];
};

// Normal (1, 0, 0); normal (1, 0, -1), which the world-fixed light sees as (1, 0, 1); no normal.
constexpr Point3D kFacingX[3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr Point3D kTilted[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}};
// All three corners coincide, so the triangle has no normal.
constexpr Point3D kDot[3] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};

class ShadeTest : public EngineTest, public ::testing::WithParamInterface<ShadeCase> {};

TEST_P(ShadeTest, ColourOfTheAddedTriangle) {
  const ShadeCase& c = GetParam();
  StartFlatView();
  sys.Ambient = c.ambient;
  sys.LightDir = c.light;
  ASSERT_TRUE(sys.BeginScene());
  sys.SetColor(c.base[0], c.base[1], c.base[2]);
  sys.AddTriangle(c.tri[0], c.tri[1], c.tri[2]);
  ASSERT_EQ(sys.PolyCount, 1);
  EXPECT_EQ(sys.PolyList[0].Color, Packed(c.want[0], c.want[1], c.want[2]));
}

// The expected values fit factor = (max(cos, 0) + ambient) / (1 + ambient), followed by base x
// factor + ambient rounded down. For HalfLit, 255 x 0.55 / 1.05 + 0.05 is about 133.6, giving 133.
// For UnlitAtEngineAmbient, 255 x 0.1 / 1.1 + 0.1 is about 23.3, giving 23.
INSTANTIATE_TEST_SUITE_P(
    Colours, ShadeTest,
    ::testing::Values(
        // Factor 1, 0.5 and 0 at the start-up ambient, factor 0 at the engine's own.
        ShadeCase{"FullyLit",
                  0.05f,
                  {1, 0, 0},
                  {kFacingX[0], kFacingX[1], kFacingX[2]},
                  {255, 255, 100},
                  {255, 255, 100}},
        ShadeCase{"HalfLit",
                  0.05f,
                  {1, 1, 0},
                  {kTilted[0], kTilted[1], kTilted[2]},
                  {255, 255, 100},
                  {133, 133, 52}},
        ShadeCase{"UnlitAtStartupAmbient",
                  0.05f,
                  {-1, 0, 0},
                  {kFacingX[0], kFacingX[1], kFacingX[2]},
                  {255, 255, 100},
                  {12, 12, 4}},
        ShadeCase{"UnlitAtEngineAmbient",
                  0.1f,
                  {-1, 0, 0},
                  {kFacingX[0], kFacingX[1], kFacingX[2]},
                  {255, 255, 100},
                  {23, 23, 9}},
        // No normal, or no light: the full colour.
        ShadeCase{"NoNormal",
                  0.05f,
                  {-1, 0, 0},
                  {kDot[0], kDot[1], kDot[2]},
                  {255, 255, 100},
                  {255, 255, 100}},
        ShadeCase{"NoLight",
                  0.05f,
                  {0, 0, 0},
                  {kFacingX[0], kFacingX[1], kFacingX[2]},
                  {100, 100, 255},
                  {100, 100, 255}},
        // The ambient share is added once more before rounding down: 2/3 + 0.5 gives 1.
        ShadeCase{"AmbientAddedTwice",
                  0.5f,
                  {-1, 0, 0},
                  {kFacingX[0], kFacingX[1], kFacingX[2]},
                  {2, 1, 0},
                  {1, 0, 0}},
        // Components are held between 0 and 255.
        ShadeCase{"HeldAt255",
                  0.05f,
                  {1, 0, 0},
                  {kFacingX[0], kFacingX[1], kFacingX[2]},
                  {300, 256, 255},
                  {255, 255, 255}},
        ShadeCase{"HeldAt0",
                  0.05f,
                  {1, 0, 0},
                  {kFacingX[0], kFacingX[1], kFacingX[2]},
                  {-20, 40, 0},
                  {0, 40, 0}}),
    testing::CaseName());

// An empty list still clears and refreshes once; with nothing to sort or paint, there is no pump.
TEST_F(EngineTest, EmptyFrameClearsAndRefreshes) {
  StartFlatView();
  ASSERT_TRUE(sys.BeginScene());
  sys.DrawScene();
  EXPECT_EQ(surface.clears, 1);
  EXPECT_EQ(surface.refreshes, 1);
  EXPECT_TRUE(surface.polys.empty());
  EXPECT_EQ(pumps, 0);
}

// AddFlat at z = -100 gives depth -300. The larger depth is painted first, so red 2 at depth 300
// comes out before red 1.
TEST_F(EngineTest, DepthIsTheSumAndFarthestIsDrawnFirst) {
  StartFlatView();
  sys.LightDir = {0, 0, 0};
  ASSERT_TRUE(sys.BeginScene());
  sys.SetColor(1, 0, 0);
  AddFlat(sys, -100);
  sys.SetColor(2, 0, 0);
  AddFlat(sys, 100);
  EXPECT_EQ(sys.PolyList[0].Depth, -300.0f);
  EXPECT_EQ(sys.PolyList[1].Depth, 300.0f);
  sys.DrawScene();
  ASSERT_EQ(surface.polys.size(), 2u);
  EXPECT_EQ(surface.polys[0].fill, Packed(2, 0, 0));
  EXPECT_EQ(surface.polys[1].fill, Packed(1, 0, 0));
}

// DrawTriangle paints straight to the surface, bypassing the list, with fill and outline in the
// same colour. It needs no Init3D.
TEST_F(EngineTest, TriangleIsPaintedInOneColourWithItsCornersInOrder) {
  const ScreenPoint q[3] = {{1, 2}, {30, -4}, {5, 60}};
  sys.DrawTriangle(q[0], q[1], q[2], Packed(9, 8, 7));
  ASSERT_EQ(surface.polys.size(), 1u);
  const RecordingSurface::Poly& p = surface.polys[0];
  EXPECT_EQ(p.fill, Packed(9, 8, 7));
  EXPECT_EQ(p.fore, Packed(9, 8, 7));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.pts[i].X, q[i].X);
    EXPECT_EQ(p.pts[i].Y, q[i].Y);
  }
}

struct SortCase {
  const char* name;
  std::vector<float> depths;
};

class SortTest : public EngineTest, public ::testing::WithParamInterface<SortCase> {};

// Pumps come n while adding, one per exchange of the sort, then one per painted triangle. The
// exchange count equals the pairs i < j with z[i] < z[j]. For example {1, 2, 3} has three such
// pairs, so 3 + 3 + 3 = 9 pumps.
TEST_P(SortTest, FarToNearKeepingEqualDepthsInOrderAndPumpingPerExchange) {
  const std::vector<float>& z = GetParam().depths;
  const int n = static_cast<int>(z.size());
  StartFlatView();
  sys.Ambient = 0.05f;
  sys.LightDir = {0, 0, 0};  // full colour: triangle i is painted in red i + 1
  ASSERT_TRUE(sys.BeginScene());
  for (int i = 0; i < n; ++i) {
    sys.SetColor(static_cast<std::int16_t>(i + 1), 0, 0);
    AddFlat(sys, z[i]);
  }
  EXPECT_EQ(pumps, n);

  std::vector<int> want(n);
  std::iota(want.begin(), want.end(), 0);
  // Sorting by descending depth gives the expected paint order; stable_sort keeps equal depths in
  // their adding order.
  std::stable_sort(want.begin(), want.end(), [&](int a, int b) { return z[a] > z[b]; });
  int inversions = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) inversions += z[i] < z[j];

  // At every pump of the drawing loop exactly the triangles so far are painted.
  std::vector<int> paintedAtPump;
  // The replacement still counts pumps. It records painted totals only after the surface is
  // cleared, so the sort's pumps must all come before the clear for the list below to be just 1 to
  // n.
  sys.SetPump([&] {
    ++pumps;
    if (surface.clears > 0) paintedAtPump.push_back(static_cast<int>(surface.polys.size()));
  });
  int pumpsAtRefresh = -1;
  // The refresh must come after the last pump, so pumpsAtRefresh has to equal the final count.
  surface.onRefresh = [&] { pumpsAtRefresh = pumps; };
  sys.DrawScene();

  ASSERT_EQ(surface.polys.size(), z.size());
  for (int j = 0; j < n; ++j) EXPECT_EQ(surface.polys[j].fill, Packed(want[j] + 1, 0, 0));
  EXPECT_EQ(pumps, n + inversions + n);
  EXPECT_EQ(pumpsAtRefresh, pumps);
  std::vector<int> oneByOne(n);
  std::iota(oneByOne.begin(), oneByOne.end(), 1);
  // Each triangle is pumped right after it is painted.
  EXPECT_EQ(paintedAtPump, oneByOne);
}

INSTANTIATE_TEST_SUITE_P(Depths, SortTest,
                         ::testing::Values(SortCase{"NearestFirst", {1, 2, 3}},
                                           SortCase{"FarthestFirst", {3, 2, 1}},
                                           SortCase{"AllEqual", {2, 2, 2}},
                                           SortCase{"AlternatingWithTies", {5, 1, 5, 1, 5}},
                                           SortCase{"MixedSigns", {0, 7, -7, 7, 0, -7}},
                                           SortCase{"OneTriangle", {4}}),
                         CaseName());

// kPolyMax is 1000, and triangles added beyond it are dropped without a pump.
TEST_F(EngineTest, ListHoldsAThousandAndDropsTheRestWithoutPumping) {
  StartFlatView();
  ASSERT_TRUE(sys.BeginScene());
  for (int i = 0; i < Sys3D::kPolyMax; ++i) AddFlat(sys, 0);
  EXPECT_EQ(sys.PolyCount, 1000);
  EXPECT_EQ(pumps, 1000);
  // x = 20 marks the dropped triangles: every painted triangle's first X is 0, so none of these
  // five appear.
  for (int i = 0; i < 5; ++i) AddFlat(sys, 50, 20);
  EXPECT_EQ(sys.PolyCount, 1000);
  EXPECT_EQ(pumps, 1000);
  sys.DrawScene();
  ASSERT_EQ(surface.polys.size(), 1000u);
  for (const auto& p : surface.polys) EXPECT_EQ(p.pts[0].X, 0);
  // Equal depths: no exchange, one pump per painted triangle.
  EXPECT_EQ(pumps, 2000);
}

}  // namespace
}  // namespace marlu::testing
