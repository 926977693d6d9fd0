// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/posture_overlay.h"

#include <algorithm>
#include <cmath>

#include "analysis/vec3.h"

namespace marlu {
namespace {

constexpr FigureColor kCollidingColor{255, 0, 0};
constexpr FigureColor kSupportColor{255, 128, 0};

FigureColor VerdictColor(Verdict verdict) {
  switch (verdict) {
    case Verdict::Stable:
      return {0, 220, 0};
    case Verdict::Marginal:
      return {255, 176, 0};
    case Verdict::Tips:
    case Verdict::Falls:
      return {255, 0, 0};
  }
  return {255, 0, 0};
}

// The overlay's lines, in world units, in pieces no longer than this. Pieces keep each one's depth
// close to what it passes, so the robot's own faces cover it only where they stand in front of
// it. One line a stroke: every triangle more lengthens the frame's depth sort for every triangle.
constexpr double kPieceLength = 120;
// The outline runs this far outside the support polygon, around the soles rather than under their
// edges, and this far above the floor.
constexpr double kOutset = 10;
constexpr double kLift = 1;
constexpr double kMarkRadius = 50;

// A line as the engine draws one: a triangle with two equal corners has no normal, so the light
// leaves its colour whole, and its outline is the line.
void AddLine(Sys3D& sys, Vec3 a, Vec3 b) {
  const Point3D pb = ToPoint(b);
  sys.AddTriangle(ToPoint(a), pb, pb);
}

// A stroke from a to b on the floor, in pieces.
void AddStroke(Sys3D& sys, Vec3 a, Vec3 b) {
  const Vec3 along = b - a;
  const double length = Length(along);
  if (!(length > 0)) return;
  const int pieces = std::max(1, static_cast<int>(std::ceil(length / kPieceLength)));
  for (int i = 0; i < pieces; ++i) {
    AddLine(sys, a + along * (double(i) / pieces), a + along * (double(i + 1) / pieces));
  }
}

void DrawBalance(Sys3D& sys, const Balance& b) {
  const FigureColor c = VerdictColor(b.verdict);
  sys.SetColor(c.r, c.g, c.b);
  const Vec3 down = Unit(ToVec3(b.floorNormal));
  if (Length(down) == 0) return;
  const Vec3 lift = down * -kLift;
  const std::vector<Point3D>& poly = b.supportPolygon;
  const std::size_t n = poly.size();
  // A polygon is closed; a segment (the pose rests on an edge) is one stroke.
  const std::size_t edges = n >= 3 ? n : (n == 2 ? 1 : 0);
  Vec3 centre;
  for (const Point3D& p : poly) centre = centre + ToVec3(p) * (1.0 / static_cast<double>(n));
  for (std::size_t i = 0; i < edges; ++i) {
    const Vec3 a = ToVec3(poly[i]);
    const Vec3 b = ToVec3(poly[(i + 1) % n]);
    // Each edge moved outwards in the floor's plane and lengthened by as much at both ends, so
    // that neighbouring edges meet at the corners.
    const Vec3 along = Unit(b - a);
    Vec3 out = Unit(Cross(along, down));
    if (n >= 3) {
      const Vec3 mid = (a + b) * 0.5;
      const Vec3 toCentre = centre - mid;
      if (Dot(out, toCentre) > 0) out = out * -1;
    }
    const Vec3 shift = out * kOutset + lift;
    AddStroke(sys, a - along * kOutset + shift, b + along * kOutset + shift);
    // A segment is outlined on both sides.
    if (n == 2) {
      AddStroke(sys, a - along * kOutset - out * kOutset + lift,
                b + along * kOutset - out * kOutset + lift);
    }
  }
  // The centre of mass's projection: a cross on the floor, and the plumb line from the centre of
  // mass down to it.
  const Vec3 at = ToVec3(b.centreOnFloor) + lift;
  Vec3 u = Cross(down, Vec3{1, 0, 0});
  if (Length(u) < 0.5) u = Cross(down, Vec3{0, 1, 0});
  u = Unit(u);
  const Vec3 v = Unit(Cross(down, u));
  AddStroke(sys, at - u * kMarkRadius, at + u * kMarkRadius);
  AddStroke(sys, at - v * kMarkRadius, at + v * kMarkRadius);
  AddLine(sys, ToVec3(b.centreOfMass), at);
}

}  // namespace

void PostureOverlay::BuildFigure(Sys3D& sys, KestanM& robot, float x, float y, float z) {
  if (model_ == nullptr) {
    robot.BuildRobot(sys, x, y, z);
    return;
  }
  // The boxes where this frame draws them, from the same table and arithmetic.
  CornerFigureSink corners;
  robot.BuildRobot(corners, x, y, z);
  last_ = AnalyseFrame(*model_, corners.Boxes());

  BoxColorOverrides colors{};
  for (int box : last_.support) colors[static_cast<std::size_t>(box)] = kSupportColor;
  for (const BoxCollision& c : last_.collisions) {
    colors[static_cast<std::size_t>(c.a)] = kCollidingColor;
    colors[static_cast<std::size_t>(c.b)] = kCollidingColor;
  }
  Sys3DFigureSink drawn(sys, &colors);
  robot.BuildRobot(drawn, x, y, z);

  const std::int16_t r = sys.ColorR;
  const std::int16_t g = sys.ColorG;
  const std::int16_t b = sys.ColorB;
  // The overlay is given in world coordinates.
  sys.ResetPlacement();
  DrawBalance(sys, last_.balance);
  // The figure leaves its colour behind for the next frame; so does the figure with the overlay.
  sys.SetColor(r, g, b);
}

}  // namespace marlu
