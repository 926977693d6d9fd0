// SPDX-License-Identifier: GPL-3.0-or-later
// Placements, the view transform, face normals and the light factor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/numtext.h"
#include "render/engine_fixture.h"
#include "support/case_names.h"

namespace marlu::testing {
namespace {

// Checks each coordinate on its own within tol; a tol of 0 asks for exact equality, as the reset
// check further down uses.
void ExpectNear(Point3D got, Point3D want, double tol) {
  EXPECT_NEAR(got.X, want.X, tol);
  EXPECT_NEAR(got.Y, want.Y, tol);
  EXPECT_NEAR(got.Z, want.Z, tol);
}

// Init3D must set Sys3DStarted, ViewDistance 1000, Zoom 1 and Ambient 0.1, and leave the view
// angles, light, centre and placement text exactly as the test set them just before.
TEST_F(EngineTest, Init3DSetsItsFourVariablesAndNothingElse) {
  sys.ViewTilt = 12;
  sys.ViewTurn = 34;
  sys.LightDir = {-5, -1, 5};
  sys.CenterX = 7;
  sys.SetPlacement(1, 2, 3, "Z9");
  sys.Init3D();
  EXPECT_TRUE(sys.Sys3DStarted);
  EXPECT_EQ(sys.ViewDistance, 1000.0f);
  EXPECT_EQ(sys.Zoom, 1.0f);
  EXPECT_EQ(sys.Ambient, 0.1f);
  EXPECT_EQ(sys.ViewTilt, 12.0f);
  EXPECT_EQ(sys.ViewTurn, 34.0f);
  EXPECT_EQ(sys.LightDir.X, -5.0f);
  EXPECT_EQ(sys.CenterX, 7);
  EXPECT_EQ(sys.PlaceRot, "Z9");
}

// One placement case: rot is the rotation text, place the translation added after the turns, in
// the point given and out the point expected.
struct PlaceCase {
  const char* name;
  const char* rot;
  Point3D place;
  Point3D in;
  Point3D out;
};

class PlacePointTest : public EngineTest, public ::testing::WithParamInterface<PlaceCase> {};

// Results are compared within 1e-6 because the turn factors leave tiny remainders where exact
// zeros would be expected.
TEST_P(PlacePointTest, TurnsThenMoves) {
  const PlaceCase& c = GetParam();
  sys.SetPlacement(c.place.X, c.place.Y, c.place.Z, c.rot);
  ExpectNear(sys.PlacePoint(c.in), c.out, 1e-6);
}

// Worked example: for X90 the point (1, 0, 0) becomes (cos, sin, 0), about (0, 1, 0);
// HalfTurnThenMove turns (1, 2, 3) to (-1, -2, 3) and then adds (5, 0, 0), giving (4, -2, 3).
INSTANTIATE_TEST_SUITE_P(
    Texts, PlacePointTest,
    ::testing::Values(
        PlaceCase{"EmptyTextOnlyMoves", "", {1, 2, 3}, {10, 20, 30}, {11, 22, 33}},
        // The letter names the pair that turns, the first coordinate towards the second.
        PlaceCase{"XTurnsXTowardsY", "X90", {}, {1, 0, 0}, {0, 1, 0}},
        PlaceCase{"YTurnsYTowardsZ", "Y90", {}, {0, 1, 0}, {0, 0, 1}},
        PlaceCase{"ZTurnsZTowardsX", "Z90", {}, {0, 0, 1}, {1, 0, 0}},
        PlaceCase{"ZTurnsXAwayFromZ", "Z90", {}, {1, 0, 0}, {0, 0, -1}},
        PlaceCase{"NegativeAngle", "Z-90", {}, {1, 0, 0}, {0, 0, 1}},
        PlaceCase{"HalfTurnThenMove", "X180", {5, 0, 0}, {1, 2, 3}, {4, -2, 3}},
        // The leftmost part is the innermost turn; the translation comes last.
        PlaceCase{"LeftmostIsInnermostXY", "X90:Y90", {}, {1, 0, 0}, {0, 0, 1}},
        PlaceCase{"LeftmostIsInnermostYX", "Y90:X90", {}, {1, 0, 0}, {0, 1, 0}},
        PlaceCase{"TurnBeforeMove", "Z90", {100, 0, 0}, {0, 0, 10}, {110, 0, 0}},
        // Parts that turn nothing.
        PlaceCase{"ZeroAngleSkipped", "X0:Z90", {}, {1, 0, 0}, {0, 0, -1}},
        PlaceCase{"NoAngle", "Y", {}, {0, 1, 0}, {0, 1, 0}},
        PlaceCase{"LowerCaseLetterTurnsNothing", "x90", {}, {1, 0, 0}, {1, 0, 0}},
        PlaceCase{"OtherLetterTurnsNothing", "Q90", {}, {1, 0, 0}, {1, 0, 0}},
        PlaceCase{"EmptyPartsSkipped", "::Z90:", {}, {1, 0, 0}, {0, 0, -1}},
        // The angle is read leniently.
        PlaceCase{"BlankInAngle", "Z 90", {}, {1, 0, 0}, {0, 0, -1}},
        PlaceCase{"TrailingText", "Z90deg", {}, {1, 0, 0}, {0, 0, -1}},
        PlaceCase{"AngleWithExponent", "Z9e1", {}, {1, 0, 0}, {0, 0, -1}}),
    testing::CaseName());

// The cosine of 90 degrees through the engine's factor is not exactly zero, so X keeps a remainder
// below 1e-10, while Y, the sine, rounds to exactly 1 in float.
TEST_F(EngineTest, RadiansFactorLeavesASmallRemainder) {
  sys.SetPlacement(0, 0, 0, "X90");
  const Point3D p = sys.PlacePoint({1, 0, 0});
  EXPECT_NE(p.X, 0.0f);
  EXPECT_LT(std::abs(p.X), 1e-10);
  EXPECT_EQ(p.Y, 1.0f);
}

TEST_F(EngineTest, ZeroAngleIsSkippedNotTurnedByZero) {
  // Turning by 0 would still multiply by sin 0 and spoil an infinite coordinate.
  const float inf = std::numeric_limits<float>::infinity();
  // "Y-0" reads as negative zero, which equals 0 and is skipped too; "Q0" would turn nothing by
  // its letter either way.
  for (const char* rot : {"X0", "Y-0", "Z0.0", "Q0"}) {
    sys.SetPlacement(0, 0, 0, rot);
    // With no turn and a zero translation, infinity, 1 and minus infinity pass through the
    // additions unchanged.
    const Point3D p = sys.PlacePoint({inf, 1, -inf});
    EXPECT_EQ(p.X, inf) << rot;
    EXPECT_EQ(p.Y, 1.0f) << rot;
    EXPECT_EQ(p.Z, -inf) << rot;
  }
}

// The rules of a rotation text written out plainly, read at every call.
Point3D PlainPlace(std::string_view rot, Point3D place, Point3D p) {
  // Parts are applied from the left, so the leftmost part turns the point first and the
  // translation is added only after the last part.
  while (!rot.empty()) {
    const std::size_t cut = rot.find(':');
    const std::string_view part = rot.substr(0, cut);
    // When no colon is left the rest becomes empty, so this part is the last one read; a trailing
    // colon likewise leaves nothing further.
    rot = cut == std::string_view::npos ? std::string_view() : rot.substr(cut + 1);
    // Empty parts from doubled, leading or trailing colons are skipped before their first
    // character is read.
    if (part.empty()) continue;
    // The first character picks the axis pair and the rest is the angle; it is narrowed to float
    // before the zero test and the product, so the degrees used are those a float holds.
    const float a = static_cast<float>(ReadDecimal(part.substr(1)));
    // The test is on the float, so -0 and angles too small for a float are skipped as well.
    if (a == 0) continue;
    // The float angle is widened for the product with the degrees-to-radians factor, so sine and
    // cosine are taken in double.
    const double c = std::cos(a * 0.017453292519444445);
    const double s = std::sin(a * 0.017453292519444445);
    // The old coordinates are saved first because each new coordinate of the pair needs both old
    // ones.
    const double x = p.X, y = p.Y, z = p.Z;
    // Only an upper-case X, Y or Z turns; any other letter passes the zero test and leaves the
    // point as it was.
    if (part[0] == 'X') {
      p.X = static_cast<float>(x * c - y * s);
      p.Y = static_cast<float>(x * s + y * c);
    } else if (part[0] == 'Y') {
      p.Y = static_cast<float>(y * c - z * s);
      p.Z = static_cast<float>(y * s + z * c);
    } else if (part[0] == 'Z') {
      // For Z the signs run the other way from X and Y: with s = 1 and c = 0, z goes to x and x
      // goes to minus z, as the ZTurns cases expect.
      p.X = static_cast<float>(x * c + z * s);
      p.Z = static_cast<float>(z * c - x * s);
    }
  }
  // The translation is added in double and each sum is rounded to float once, after all turns.
  return {static_cast<float>(double{p.X} + place.X), static_cast<float>(double{p.Y} + place.Y),
          static_cast<float>(double{p.Z} + place.Z)};
}

// Texts placed one after the other, each with the points placed there: the engine reads a text
// once per placement, and a joint's text is its own part in front of its parent's, of which only
// that part is read anew. Either way each point lands where reading the whole text would put it.
struct PlacementTextsCase {
  const char* name;
  // Applied in order on one engine without a reset, so each placement follows the previous text.
  std::vector<const char*> texts;
  Point3D place;
  // Every point is placed again after each text.
  std::vector<Point3D> points;
};

class PlacementTextsTest : public EngineTest,
                           public ::testing::WithParamInterface<PlacementTextsCase> {};

// Equality is exact: the engine must give bit for bit what PlainPlace gets from the whole text,
// not merely something close.
TEST_P(PlacementTextsTest, PlacingEqualsReadingEachTextWhole) {
  const PlacementTextsCase& c = GetParam();
  for (const char* text : c.texts) {
    sys.SetPlacement(c.place.X, c.place.Y, c.place.Z, text);
    for (Point3D p : c.points) {
      const Point3D got = sys.PlacePoint(p);
      const Point3D want = PlainPlace(text, c.place, p);
      EXPECT_EQ(got.X, want.X) << text;
      EXPECT_EQ(got.Y, want.Y) << text;
      EXPECT_EQ(got.Z, want.Z) << text;
    }
  }
}

// Texts that repeat, extend or shrink earlier ones, and texts with zero, unknown or missing angles
// and empty parts, all go through the same exact comparison.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlacementTextsTest,
    ::testing::Values(
        PlacementTextsCase{"ManyPointsPerPlacement",
                           {"Z12.5:Y-30:X45", "X7.058824:Y0:Z-180", "Y-0.7058824:X3e1:Z",
                            "Z-61.17647:X21.17647:Y98.82353:Z1"},
                           {-100, 85.5f, 60},
                           {{-55, 75, 90}, {160, -80, -250}, {0.25f, -0.5f, 1e4f}}},
        // Texts that merely look built part by part are read whole.
        PlacementTextsCase{"TextsBuiltPartByPart",
                           {"",         "Y10",          "X-20:Y10",     "Z30:X-20:Y10",
                            "Y10",      "X5:Y10:X5",    "Q9:X5:Y10:X5", "Z1:Y2:Q9:X5:Y10:X5",
                            "",         "X40:",         "Y-15:X40:",    "Y-15:X40",
                            "X40",      "Z0:X40",       "Y7X40",        ":X40",
                            "X-3::X40", "Z90:X-3::X40", "Z90:X-3::X40", "Y45"},
                           {12, -7.5f, 200},
                           {{-55, 75, 90}, {160, -80, -250}}}),
    testing::CaseName());

// Assigning PlaceRot straight after SetPlacement still governs the next PlacePoint, so X90 turns
// (1, 0, 0) to about (0, 1, 0) instead of the Z90 result; ResetPlacement then empties the text,
// and with the zero translation the point comes back exactly.
TEST_F(EngineTest, PlacementFollowsATextAssignedDirectly) {
  sys.SetPlacement(0, 0, 0, "Z90");
  sys.PlaceRot = "X90";
  ExpectNear(sys.PlacePoint({1, 0, 0}), {0, 1, 0}, 1e-6);
  sys.ResetPlacement();
  EXPECT_EQ(sys.PlaceRot, "");
  ExpectNear(sys.PlacePoint({1, 0, 0}), {1, 0, 0}, 0);
}

// The six view settings one ProjectCase copies into the engine.
struct View {
  float tilt, turn, distance, zoom;
  std::int32_t cx, cy;
};

// out is the expected pixel and depth the expected depth, checked within depthTol.
struct ProjectCase {
  const char* name;
  View view;
  Point3D in;
  ScreenPoint out;
  float depth;
  double depthTol;
};

class ProjectPointTest : public EngineTest, public ::testing::WithParamInterface<ProjectCase> {};

TEST_P(ProjectPointTest, PixelAndDepth) {
  const ProjectCase& c = GetParam();
  sys.ViewTilt = c.view.tilt;
  sys.ViewTurn = c.view.turn;
  sys.ViewDistance = c.view.distance;
  sys.Zoom = c.view.zoom;
  sys.CenterX = c.view.cx;
  sys.CenterY = c.view.cy;
  // Starting from NaN makes the depth check fail unless ProjectPoint writes the depth.
  float depth = std::numeric_limits<float>::quiet_NaN();
  const ScreenPoint s = sys.ProjectPoint(c.in, depth);
  EXPECT_EQ(s.X, c.out.X);
  EXPECT_EQ(s.Y, c.out.Y);
  EXPECT_NEAR(depth, c.depth, c.depthTol);
}

constexpr View kStartView{270, 0, 10000, 1, 400, 300};
// kHalves: zoom 0.5 makes 3 and 5 into 1.5 and 2.5, both rounded to 2, so x shows at 42 and y,
// counted upward from the centre, at 28.
constexpr View kHalves{0, 0, 1000, 0.5f, 40, 30};
// kPlain: at depth 500 the scale is (1000 − 500) / 1000 = 0.5, so x 3 and x 5 both round to 2 in
// view units.
constexpr View kPlain{0, 0, 1000, 1, 0, 0};
// kZoom3: x 1 at depth 500 is 0.5, rounded to 0 before the zoom and so kept at 0; x 3 is 1.5,
// rounded to 2, then tripled to 6.
constexpr View kZoom3{0, 0, 1000, 3, 0, 0};
// HeldAtIntegerEnds: zoom 1e30 pushes x far above the range, and y, subtracted from the centre,
// far above as well, so both are held at kMax.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// In the start view the depth is minus y: y -500 gives depth 500 and a scale of (10000 − 500) /
// 10000 = 0.95, so x 100 becomes 95 and shows at 495; y 900 gives 1.09 and 509; at depth 10000 or
// beyond the point sits on the centre. TurnedQuarter turns x 100 into depth 100, which leaves it
// on the centre.
INSTANTIATE_TEST_SUITE_P(
    Views, ProjectPointTest,
    ::testing::Values(
        // The start-up view: x to the right, z up, the viewer looking from +y.
        ProjectCase{"StartViewOnDepthZero", kStartView, {100, 0, 50}, {500, 250}, 0, 1e-6},
        ProjectCase{"StartViewFarther", kStartView, {100, -500, 0}, {495, 300}, 500, 0},
        ProjectCase{"StartViewNearer", kStartView, {100, 900, 0}, {509, 300}, -900, 0},
        ProjectCase{"StartViewAtDistance", kStartView, {100, -10000, 0}, {400, 300}, 10000, 0},
        ProjectCase{
            "StartViewBeyondDistance", kStartView, {-300, -25000, 80}, {400, 300}, 25000, 0},
        ProjectCase{
            "TurnedQuarter", {270, 90, 10000, 1, 400, 300}, {100, 0, 0}, {400, 300}, 100, 1e-4},
        // Halves go to the even neighbour on the screen ...
        ProjectCase{"ScreenHalfXUp", kHalves, {3, 0, 0}, {42, 30}, 0, 0},
        ProjectCase{"ScreenHalfXDown", kHalves, {5, 0, 0}, {42, 30}, 0, 0},
        ProjectCase{"ScreenHalfYUp", kHalves, {0, 3, 0}, {40, 28}, 0, 0},
        ProjectCase{"ScreenHalfYDown", kHalves, {0, 5, 0}, {40, 28}, 0, 0},
        // ... and in view units, before the zoom.
        ProjectCase{"ViewUnitHalfUp", kPlain, {3, 0, 500}, {2, 0}, 500, 0},
        ProjectCase{"ViewUnitHalfDown", kPlain, {5, 0, 500}, {2, 0}, 500, 0},
        ProjectCase{"ViewUnitsBeforeZoomToZero", kZoom3, {1, 0, 500}, {0, 0}, 500, 0},
        ProjectCase{"ViewUnitsBeforeZoomTimesThree", kZoom3, {3, 0, 500}, {6, 0}, 500, 0},
        ProjectCase{"AtDistanceOnCentre", kPlain, {100, 0, 1000}, {0, 0}, 1000, 0},
        // Without a positive distance every point lands on the centre; the depth still counts.
        ProjectCase{"NoDistance", {0, 0, 0, 1, 40, 30}, {100, 50, -20}, {40, 30}, -20, 0},
        ProjectCase{
            "NegativeDistance", {0, 0, -1000, 1, 40, 30}, {100, 50, -2000}, {40, 30}, -2000, 0},
        // Pixels beyond the integer range are held at its ends.
        ProjectCase{"HeldAtIntegerEnds",
                    {0, 0, 1000, 1e30f, 0, 0},
                    {3e38f, -3e38f, 0},
                    {kMax, kMax},
                    0,
                    0}),
    testing::CaseName());

// Cross product (p1 − p0) × (p2 − p0): in the third case (0, 1, 0) × (0, 0, 2) gives (2, 0, 0);
// reversing the corner order flips the sign, and three equal corners give the zero vector.
// FaceNormal is static, so no engine is needed.
TEST(FaceNormalTest, CrossProductOfTheEdgesFromTheFirstCorner) {
  struct Case {
    Point3D p0, p1, p2, n;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 100}},
      {{10, 10, 0}, {10, 0, 0}, {0, 0, 0}, {0, 0, -100}},
      {{1, 1, 1}, {1, 2, 1}, {1, 1, 3}, {2, 0, 0}},
      {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Point3D n = Sys3D::FaceNormal(c.p0, c.p1, c.p2);
    EXPECT_EQ(n.X, c.n.X);
    EXPECT_EQ(n.Y, c.n.Y);
    EXPECT_EQ(n.Z, c.n.Z);
  }
}

// l is the light direction, n the normal, follows sets LightFollowsView, and factor is the
// expected result within 1e-9.
struct LightCase {
  const char* name;
  bool follows;
  float tilt, turn;
  Point3D l, n;
  double factor;
};

class LightFactorTest : public EngineTest, public ::testing::WithParamInterface<LightCase> {};

TEST_P(LightFactorTest, Factor) {
  const LightCase& c = GetParam();
  sys.LightFollowsView = c.follows;
  sys.ViewTilt = c.tilt;
  sys.ViewTurn = c.turn;
  EXPECT_NEAR(sys.LightFactor(c.l, c.n), c.factor, 1e-9);
}

// kLit is the factor for a unit normal lined up with the light's z: 5 over the light's length, the
// square root of 25 + 1 + 25.
const double kLit = 5 / std::sqrt(51.0);
constexpr Point3D kLight{-5, -1, 5};

// The expected values fit the cosine between light and normal, held at 0 below and taken as 1 when
// either vector is zero: for {1, 1, 0} and a normal reversed to {1, 0, 1}, 1 / (√2·√2) = 0.5.
// Following the view, the normal is turned by tilt and turn first, so under tilt 270 {0, −1, 0}
// faces the light as {0, 0, 1} does untilted.
INSTANTIATE_TEST_SUITE_P(
    Lights, LightFactorTest,
    ::testing::Values(
        LightCase{"WorldNoNormal", false, 0, 0, kLight, {0, 0, 0}, 1},
        // Fixed to the world: the normal's z is reversed.
        LightCase{"WorldFacingLight", false, 0, 0, kLight, {0, 0, -1}, kLit},
        LightCase{"WorldFacingAway", false, 0, 0, kLight, {0, 0, 1}, 0},
        LightCase{"WorldNoLight", false, 0, 0, {0, 0, 0}, {3, -2, 7}, 1},
        LightCase{"WorldHalfLit", false, 0, 0, {1, 1, 0}, {1, 0, -1}, 0.5},
        // Following the view: the normal turns as points do.
        LightCase{"FollowsViewFacingLight", true, 0, 0, kLight, {0, 0, 1}, kLit},
        LightCase{"FollowsTiltedViewFacingLight", true, 270, 0, kLight, {0, -1, 0}, kLit},
        LightCase{"FollowsTiltedViewFacingAway", true, 270, 0, kLight, {0, 1, 0}, 0},
        LightCase{"FollowsTurnedViewFacingLight", true, 0, 90, kLight, {1, 0, 0}, kLit},
        LightCase{"FollowsViewNoNormal", true, 270, 0, kLight, {0, 0, 0}, 1}),
    testing::CaseName());

}  // namespace
}  // namespace marlu::testing
