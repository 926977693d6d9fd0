// SPDX-License-Identifier: GPL-3.0-or-later
// The box primitive: its triangles, their corner order and the list's limit in mid-box.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "render/engine_fixture.h"
#include "render/view_controls.h"
#include "support/case_names.h"

namespace marlu::testing {
namespace {

using Triangle = std::array<Point3D, 3>;

// The tests compare AddBox's output with boxes written by corner letters. The world corners are
// rebuilt from the screen points of two views rather than read from the engine.
class BoxTest : public EngineTest {
 protected:
  // Runs `build` in a frame seen from +z and again from -y, and puts the world corners of the
  // triangles it added back together from the two pictures: x and -y from the first, z from the
  // second. Corners must be whole numbers well inside the view distance.
  std::vector<Triangle> Corners(const std::function<void()>& build, int from) {
    // In the flat view a point (x, y, z) lands on pixel (x, -y) with depth z, so the first picture
    // gives x and -y directly.
    StartFlatView();
    EXPECT_TRUE(sys.BeginScene());
    build();
    // Only entries from `from` on are kept, so triangles that `build` adds before the box are
    // ignored. The copy is taken before the second BeginScene empties the list.
    const std::vector<PolyEntry> top(sys.PolyList.begin() + from,
                                     sys.PolyList.begin() + sys.PolyCount);
    // A 90° tilt makes the second picture's screen Y carry the world z. The same build fills the
    // same slots, so entry from + t is the same triangle in both pictures.
    sys.ViewTilt = 90;
    EXPECT_TRUE(sys.BeginScene());
    build();
    std::vector<Triangle> out;
    for (std::size_t t = 0; t < top.size(); ++t) {
      const PolyEntry& front = sys.PolyList[from + t];
      Triangle tri;
      for (int i = 0; i < 3; ++i) {
        // Negating the top view's Y undoes the flat view's flip of y.
        tri[i] = Point3D{static_cast<float>(top[t].Pt[i].X), static_cast<float>(-top[t].Pt[i].Y),
                         static_cast<float>(front.Pt[i].Y)};
      }
      out.push_back(tri);
    }
    return out;
  }

  // The triangles of a box written by corner letters, A to H as laid out by AddBox.
  static std::vector<Triangle> Lettered(const std::vector<std::string>& names, Point3D lo,
                                        Point3D hi) {
    // The letters index 0 to 7. A to D lie at z lo and E to H at z hi; within each group of four,
    // (x, y) runs (lo, lo), (hi, lo), (hi, hi), (lo, hi). For example G is k = 6, which is hi on
    // every axis.
    auto corner = [&](char c) {
      const int k = c - 'A';
      const bool x2 = k == 1 || k == 2 || k == 5 || k == 6;
      const bool y2 = k == 2 || k == 3 || k == 6 || k == 7;
      const bool z2 = k >= 4;
      return Point3D{x2 ? hi.X : lo.X, y2 ? hi.Y : lo.Y, z2 ? hi.Z : lo.Z};
    };
    std::vector<Triangle> out;
    for (const std::string& n : names) out.push_back({corner(n[0]), corner(n[1]), corner(n[2])});
    return out;
  }

  // Exact float equality holds because the corners are whole numbers and the flat view maps them
  // without scaling.
  static void ExpectSame(const std::vector<Triangle>& got, const std::vector<Triangle>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t t = 0; t < got.size(); ++t) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[t][i].X, want[t][i].X) << "triangle " << t << " corner " << i;
        EXPECT_EQ(got[t][i].Y, want[t][i].Y) << "triangle " << t << " corner " << i;
        EXPECT_EQ(got[t][i].Z, want[t][i].Z) << "triangle " << t << " corner " << i;
      }
    }
  }
};

// Two triangles per face, in this order: z lo, z hi, x hi, x lo, y lo, y hi.
const std::vector<std::string> kAllFaces = {"ABC", "ACD", "GFE", "EHG", "CBF", "CFG",
                                            "DHE", "DEA", "AEF", "AFB", "CGH", "CHD"};

TEST_F(BoxTest, TwelveTrianglesInTheirOrder) {
  // The extents 10, 20 and 30 differ on every axis, so a swapped axis would show.
  const auto got = Corners([&] { sys.AddBox(0, 0, 0, 10, 20, 30); }, 0);
  ExpectSame(got, Lettered(kAllFaces, {0, 0, 0}, {10, 20, 30}));
}

TEST_F(BoxTest, FirstTriangleAndItsNormal) {
  const auto got = Corners([&] { sys.AddBox(0, 0, 0, 10, 10, 10); }, 0);
  ASSERT_EQ(got.size(), 12u);
  // The expected normal (0, 0, 100) is (B - A) x (C - A) = (10, 0, 0) x (10, 10, 0), so FaceNormal
  // does not scale the cross product to unit length.
  ExpectSame({got[0]}, {Triangle{Point3D{0, 0, 0}, Point3D{10, 0, 0}, Point3D{10, 10, 0}}});
  const Point3D n = Sys3D::FaceNormal(got[0][0], got[0][1], got[0][2]);
  EXPECT_EQ(n.X, 0.0f);
  EXPECT_EQ(n.Y, 0.0f);
  EXPECT_EQ(n.Z, 100.0f);
}

TEST_F(BoxTest, SameAsAddingItsTrianglesOneByOne) {
  // The start-up view and light, and a placement that turns about all three axes.
  StartEngine(sys);
  sys.ViewTurn = 33;
  sys.CenterX = 365;
  sys.CenterY = 302;
  sys.SetColor(255, 255, 100);
  // lo lies above hi in y and z. Corners are used as given, so AddBox must pass them through the
  // same path as plain AddTriangle calls.
  const Point3D lo{-55, 75, 90};
  const Point3D hi{95, -75, -40};
  const char* rot = "Z-17.64706:Y12.35294:X-3.529412";
  ASSERT_TRUE(sys.BeginScene());
  sys.SetPlacement(100, 0, -30, rot);
  sys.AddBox(lo.X, lo.Y, lo.Z, hi.X, hi.Y, hi.Z);
  const std::vector<PolyEntry> boxed(sys.PolyList.begin(), sys.PolyList.begin() + sys.PolyCount);
  ASSERT_TRUE(sys.BeginScene());
  sys.SetPlacement(100, 0, -30, rot);
  for (const Triangle& t : Lettered(kAllFaces, lo, hi)) sys.AddTriangle(t[0], t[1], t[2]);
  ASSERT_EQ(boxed.size(), static_cast<std::size_t>(sys.PolyCount));
  for (std::size_t i = 0; i < boxed.size(); ++i) {
    const PolyEntry& want = sys.PolyList[i];
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(boxed[i].Pt[k].X, want.Pt[k].X) << i;
      EXPECT_EQ(boxed[i].Pt[k].Y, want.Pt[k].Y) << i;
    }
    EXPECT_EQ(boxed[i].Depth, want.Depth) << i;
    EXPECT_EQ(boxed[i].Color, want.Color) << i;
  }
}

// c holds x1, y1, z1, x2, y2, z2 in the order AddBox takes them. triangles is the count expected
// both in the list and in pumps.
struct CountCase {
  const char* name;
  float c[6];
  int triangles;
};

class BoxCountTest : public BoxTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(BoxCountTest, TrianglesAndPumps) {
  const CountCase& c = GetParam();
  StartFlatView();
  ASSERT_TRUE(sys.BeginScene());
  sys.AddBox(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5]);
  EXPECT_EQ(sys.PolyCount, c.triangles);
  // There is one pump per triangle that enters the list.
  EXPECT_EQ(pumps, c.triangles);
}

// Only a box flat along z loses triangles, keeping 4 of 12. A box flat along x or y keeps all 12,
// and reversed corners still give 12.
INSTANTIATE_TEST_SUITE_P(Boxes, BoxCountTest,
                         ::testing::Values(CountCase{"Cube", {0, 0, 0, 10, 10, 10}, 12},
                                           CountCase{"FlatAlongZ", {0, 0, 5, 10, 10, 5}, 4},
                                           CountCase{"FlatAlongY", {0, 5, 0, 10, 5, 10}, 12},
                                           CountCase{"FlatAlongX", {3, 0, 0, 3, 10, 10}, 12},
                                           CountCase{"CornersReversed", {10, 10, 10, 0, 0, 0}, 12}),
                         testing::CaseName());

// inwards says whether every normal should point towards the box's centre.
struct FacingCase {
  const char* name;
  Point3D p1, p2;
  bool inwards;
};

class BoxNormalTest : public BoxTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(BoxNormalTest, CornerOrderDecidesWhereNormalsPoint) {
  const FacingCase& c = GetParam();
  const auto got = Corners([&] { sys.AddBox(c.p1.X, c.p1.Y, c.p1.Z, c.p2.X, c.p2.Y, c.p2.Z); }, 0);
  ASSERT_EQ(got.size(), 12u);
  const Point3D mid{(c.p1.X + c.p2.X) / 2, (c.p1.Y + c.p2.Y) / 2, (c.p1.Z + c.p2.Z) / 2};
  for (const Triangle& t : got) {
    const Point3D n = Sys3D::FaceNormal(t[0], t[1], t[2]);
    // This is the dot product of the normal with the vector from a corner to the centre; a
    // positive value means the normal points into the box.
    const double towardsMid = double{n.X} * (mid.X - t[0].X) + double{n.Y} * (mid.Y - t[0].Y) +
                              double{n.Z} * (mid.Z - t[0].Z);
    if (c.inwards) {
      EXPECT_GT(towardsMid, 0);
    } else {
      EXPECT_LT(towardsMid, 0);
    }
  }
}

// Reversing one axis mirrors the box and flips the winding of every face. Reversing two flips it
// back, and reversing all three flips it again.
INSTANTIATE_TEST_SUITE_P(
    Orders, BoxNormalTest,
    ::testing::Values(FacingCase{"LowToHighFacesInwards", {0, 0, 0}, {10, 20, 30}, true},
                      FacingCase{"XReversedFacesOutwards", {10, 0, 0}, {0, 20, 30}, false},
                      FacingCase{"YReversedFacesOutwards", {0, 20, 0}, {10, 0, 30}, false},
                      FacingCase{"XAndYReversedFacesInwards", {10, 20, 0}, {0, 0, 30}, true},
                      FacingCase{"AllReversedFacesOutwards", {10, 20, 30}, {0, 0, 0}, false}),
    testing::CaseName());

TEST_F(BoxTest, FlatAlongYKeepsAllTwelveAndItsLinesGetTheFullColour) {
  StartFlatView();
  sys.Ambient = 0.05f;
  sys.LightDir = {0, 0, 1};  // edge-on to the two real faces
  ASSERT_TRUE(sys.BeginScene());
  sys.SetColor(200, 100, 50);
  sys.AddBox(0, 5, 0, 10, 5, 10);
  ASSERT_EQ(sys.PolyCount, 12);
  // Faces at z1, z2, x2 and x1 have collapsed to lines; the faces at y1 and y2 are unlit.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sys.PolyList[i].Color, Packed(200, 100, 50)) << i;
  // Both y faces are edge-on to the light, so they share one shaded colour, which differs from the
  // full one.
  for (int i = 8; i < 12; ++i) {
    EXPECT_NE(sys.PolyList[i].Color, Packed(200, 100, 50)) << i;
    EXPECT_EQ(sys.PolyList[i].Color, sys.PolyList[8].Color) << i;
  }
}

// 995 filler triangles leave room for five. pumps is reset after the fillers, so it counts only
// the box triangles that got in; the other seven are dropped without a pump.
TEST_F(BoxTest, ListFillingUpInMidBoxKeepsItsFirstFive) {
  const auto build = [&] {
    for (int i = 0; i < 995; ++i) sys.AddTriangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0});
    pumps = 0;
    sys.AddBox(0, 0, 0, 10, 20, 30);
  };
  // Corners reads from entry 995 on, which is the box part only.
  const auto got = Corners(build, 995);
  EXPECT_EQ(sys.PolyCount, 1000);
  EXPECT_EQ(pumps, 5);
  ExpectSame(got, Lettered({"ABC", "ACD", "GFE", "EHG", "CBF"}, {0, 0, 0}, {10, 20, 30}));
}

}  // namespace
}  // namespace marlu::testing
