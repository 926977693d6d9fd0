// SPDX-License-Identifier: GPL-3.0-or-later
// Placements, the view transform, face normals and the light factor.
//
// Coordinates are singles and every intermediate product is formed in double: each value that
// the engine keeps is narrowed to a single right where it is produced, never later.
#include "render/sys3d.h"

#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "common/numtext.h"

namespace marlu {
namespace {

// Narrowing a double beyond the single range gives an infinity under IEEE 754, which the
// conversions to pixels clamp.
static_assert(std::numeric_limits<float>::is_iec559);

float Single(double v) { return static_cast<float>(v); }

}  // namespace

Sys3D::Sys3D(ToolkitServices& toolkit, DrawSurface& surface)
    : toolkit_(toolkit), surface_(surface), pacer_(toolkit) {}

void Sys3D::Init3D() {
  ViewDistance = 1000;
  Zoom = 1;
  Ambient = 0.1f;
  Sys3DStarted = true;
}

void Sys3D::ResetPlacement() {
  PlaceX = 0;
  PlaceY = 0;
  PlaceZ = 0;
  PlaceRot.clear();
  ReadTurns();
}

void Sys3D::SetPlacement(float x, float y, float z, std::string_view rot) {
  PlaceX = x;
  PlaceY = y;
  PlaceZ = z;
  PlaceRot.assign(rot);
  ReadTurns();
}

void Sys3D::ReadTurns() const {
  UpdatePlacementTurns(turnsText_, PlaceRot, turns_);
  turnsText_ = PlaceRot;
}

Point3D Sys3D::PlacePoint(Point3D p) const {
  if (PlaceRot != turnsText_) ReadTurns();
  return ApplyPlacement(turns_, PlaceX, PlaceY, PlaceZ, p);
}

namespace {

// One part of a rotation text ("Y12.5"); nothing for a part that turns nothing.
std::optional<PlacementTurn> ReadPlacementTurn(std::string_view part) {
  // The system writes only X, Y and Z parts; anything else (an empty part, another letter)
  // turns nothing.
  if (part.empty()) return std::nullopt;
  const float angle = Single(ReadDecimal(part.substr(1)));
  if (angle == 0) return std::nullopt;
  const char axis = part[0];
  if (axis != 'X' && axis != 'Y' && axis != 'Z') return std::nullopt;
  const double a = static_cast<double>(angle) * kRadians;
  return PlacementTurn{axis, std::cos(a), std::sin(a)};
}

}  // namespace

void ReadPlacementTurns(std::string_view text, std::vector<PlacementTurn>& turns) {
  turns.clear();
  while (!text.empty()) {
    const std::size_t cut = text.find(':');
    const std::string_view part = text.substr(0, cut);
    text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    if (std::optional<PlacementTurn> turn = ReadPlacementTurn(part)) turns.push_back(*turn);
  }
}

void UpdatePlacementTurns(std::string_view last, std::string_view rot,
                          std::vector<PlacementTurn>& turns) {
  const std::size_t n = rot.size();
  const std::size_t m = last.size();
  if (n > m + 1 && rot.ends_with(last) && rot[n - m - 1] == ':' && rot.find(':') == n - m - 1) {
    if (std::optional<PlacementTurn> turn = ReadPlacementTurn(rot.substr(0, n - m - 1))) {
      turns.insert(turns.begin(), *turn);
    }
  } else {
    ReadPlacementTurns(rot, turns);
  }
}

Point3D ApplyPlacement(const std::vector<PlacementTurn>& turns, float px, float py, float pz,
                       Point3D p) {
  float x = p.X;
  float y = p.Y;
  float z = p.Z;
  for (const PlacementTurn& t : turns) {
    // The letter names the pair of coordinates that turn, the first towards the second.
    switch (t.axis) {
      case 'X': {
        const float nx = Single(double{x} * t.c - double{y} * t.s);
        y = Single(double{x} * t.s + double{y} * t.c);
        x = nx;
        break;
      }
      case 'Y': {
        const float ny = Single(double{y} * t.c - double{z} * t.s);
        z = Single(double{y} * t.s + double{z} * t.c);
        y = ny;
        break;
      }
      default: {  // 'Z'
        const float nx = Single(double{x} * t.c + double{z} * t.s);
        z = Single(double{z} * t.c - double{x} * t.s);
        x = nx;
        break;
      }
    }
  }
  return Point3D{Single(double{x} + px), Single(double{y} + py), Single(double{z} + pz)};
}

void Sys3D::AngleTrig::Update(float degrees) {
  const std::uint32_t b = std::bit_cast<std::uint32_t>(degrees);
  if (valid && b == bits) return;
  const double a = static_cast<double>(degrees) * kRadians;
  c = std::cos(a);
  s = std::sin(a);
  bits = b;
  valid = true;
}

Point3D Sys3D::ToView(Point3D p) const {
  tilt_.Update(ViewTilt);
  turn_.Update(ViewTurn);
  // Tilt: y turns towards z.
  const float y1 = Single(double{p.Y} * tilt_.c - double{p.Z} * tilt_.s);
  const float z1 = Single(double{p.Y} * tilt_.s + double{p.Z} * tilt_.c);
  // Turn: x turns towards z.
  const float x2 = Single(double{p.X} * turn_.c - double{z1} * turn_.s);
  const float z2 = Single(double{p.X} * turn_.s + double{z1} * turn_.c);
  return Point3D{x2, y1, z2};
}

ScreenPoint Sys3D::ProjectPoint(Point3D p, float& depth) const {
  const Point3D v = ToView(p);
  const float x2 = v.X;
  const float y1 = v.Y;
  const float z2 = v.Z;
  depth = z2;

  // Linear depth scaling, down to nothing at the view distance. Without a positive distance
  // there is no such range, and every point lands on the centre as if beyond it.
  const double d = ViewDistance;
  const float s = Single(d - double{z2});
  double viewX = 0;
  double viewY = 0;
  if (d > 0 && s > 0) {
    // Whole view units first, so that the zoom moves the picture in steps.
    viewX = std::nearbyint(double{s} * double{x2} / d);
    viewY = std::nearbyint(double{s} * double{y1} / d);
  }
  const double zoom = Zoom;
  return ScreenPoint{ToInt32(zoom * viewX + CenterX), ToInt32(CenterY - zoom * viewY)};
}

Point3D Sys3D::FaceNormal(Point3D p0, Point3D p1, Point3D p2) {
  const Point3D a{Single(double{p1.X} - p0.X), Single(double{p1.Y} - p0.Y),
                  Single(double{p1.Z} - p0.Z)};
  const Point3D b{Single(double{p2.X} - p0.X), Single(double{p2.Y} - p0.Y),
                  Single(double{p2.Z} - p0.Z)};
  return Point3D{Single(double{a.Y} * b.Z - double{b.Y} * a.Z),
                 Single(double{b.X} * a.Z - double{b.Z} * a.X),
                 Single(double{b.Y} * a.X - double{b.X} * a.Y)};
}

double Sys3D::LightFactor(Point3D l, Point3D n) const {
  if (LightFollowsView) {
    // Turn the normal as the view turns points; the light stays with the viewer.
    n = ToView(n);
  } else {
    n.Z = -n.Z;
  }
  if (l.X == 0 && l.Y == 0 && l.Z == 0) return 1;
  if (n.X == 0 && n.Y == 0 && n.Z == 0) return 1;
  const double dot = double{l.X} * n.X + double{l.Y} * n.Y + double{l.Z} * n.Z;
  const double lenL = std::sqrt(double{l.X} * l.X + double{l.Y} * l.Y + double{l.Z} * l.Z);
  const double lenN = std::sqrt(double{n.X} * n.X + double{n.Y} * n.Y + double{n.Z} * n.Z);
  const double f = dot / lenL / lenN;
  return f < 0 ? 0 : f;
}

}  // namespace marlu
