// SPDX-License-Identifier: GPL-3.0-or-later
// The floor is the supporting plane of the figure (every corner on or above it) whose normal lies
// closest to the waist's down direction. Every such plane passes through the lowest corner v, so
// the planes are searched there: written as a height over the plane across the down direction,
// H = g·q, a plane through v supports the figure when every corner's height H_p over v is at
// least g·q_p. Those g form a polygon whose corners are the hull's faces around v, and the corner
// nearest g = 0 is the flattest face, found from the 2-D hull of the points q_p / H_p (the polar
// of that polygon). A sole flat on the floor gives g = 0 up to rounding.
#include "analysis/posture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/vec3.h"
#include "robot/kestan_m.h"

namespace marlu {
namespace {

// The direction a vector with none is given: straight down.
constexpr Vec3 kDown{0, 0, -1};

struct V2 {
  double x = 0, y = 0;
  int tag = 0;  // the corner it came from
};
double Cross2(V2 o, V2 a, V2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Leaves out the points strictly inside the octagon of the extreme points, which cannot be on
// the hull; most of the figure's corners go here.
void DropInner(std::vector<V2>& p) {
  if (p.size() < 16) return;
  std::array<std::size_t, 8> ext{};
  auto key = [](const V2& v, int k) {
    switch (k) {
      case 0:
        return v.x;
      case 1:
        return v.x + v.y;
      case 2:
        return v.y;
      case 3:
        return v.y - v.x;
      case 4:
        return -v.x;
      case 5:
        return -v.x - v.y;
      case 6:
        return -v.y;
      default:
        return v.x - v.y;
    }
  };
  for (std::size_t i = 1; i < p.size(); ++i) {
    for (int k = 0; k < 8; ++k) {
      if (key(p[i], k) > key(p[ext[k]], k)) ext[k] = i;
    }
  }
  std::array<V2, 8> oct;
  for (int k = 0; k < 8; ++k) oct[k] = p[ext[k]];
  auto inside = [&](const V2& v) {
    for (int k = 0; k < 8; ++k) {
      const V2& a = oct[k];
      const V2& b = oct[(k + 1) % 8];
      if (a.x == b.x && a.y == b.y) continue;
      if (Cross2(a, b, v) <= 0) return false;
    }
    return true;
  };
  p.erase(std::remove_if(p.begin(), p.end(), inside), p.end());
}

// Counter-clockwise hull (Andrew's monotone chain); collinear points are dropped.
std::vector<V2> Hull(std::vector<V2> p) {
  DropInner(p);
  std::sort(p.begin(), p.end(), [](V2 a, V2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (p.size() < 3) return p;
  std::vector<V2> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross2(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross2(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k - 1);
  return h;
}

double SegmentDistance(V2 p, V2 a, V2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Signed distance from `p` to the edge of the convex polygon `h` (counter-clockwise): positive
// inside. A segment or a point has no inside.
double SignedMargin(V2 p, const std::vector<V2>& h) {
  if (h.empty()) return 0;
  if (h.size() == 1) return -std::hypot(p.x - h[0].x, p.y - h[0].y);
  double nearest = INFINITY;
  bool inside = h.size() >= 3;
  for (std::size_t i = 0; i < h.size(); ++i) {
    const V2 a = h[i];
    const V2 b = h[(i + 1) % h.size()];
    nearest = std::min(nearest, SegmentDistance(p, a, b));
    if (Cross2(a, b, p) < 0) inside = false;
  }
  return inside ? nearest : -nearest;
}

// Two directions across `n`, completing a right-handed frame.
void Across(Vec3 n, Vec3& u, Vec3& v) {
  const Vec3 helper = std::abs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  u = Unit(Cross(helper, n), kDown);
  v = Cross(n, u);
}

}  // namespace

FigureBoxes PlaceFigure(const ChannelPositions& neutral, const ChannelPositions& current) {
  KestanM robot;
  robot.table.NeutralPos = neutral;
  robot.table.CurrentPos = current;
  CornerFigureSink sink;
  robot.BuildRobot(sink, kFigureBase.X, kFigureBase.Y, kFigureBase.Z);
  return sink.Boxes();
}

PostureModel::PostureModel(RobotDescription description, const ChannelPositions& neutral)
    : description_(std::move(description)), neutral_(neutral) {
  const FigureBoxes home = PlaceFigure(neutral_, neutral_);
  for (int i = 0; i < kFigureBoxes; ++i) {
    const BoxCorners& c = home[static_cast<std::size_t>(i)];
    const Vec3 a = ToVec3(c[0]);
    const double volume = std::sqrt(Dot(ToVec3(c[1]) - a, ToVec3(c[1]) - a)) *
                          std::sqrt(Dot(ToVec3(c[3]) - a, ToVec3(c[3]) - a)) *
                          std::sqrt(Dot(ToVec3(c[4]) - a, ToVec3(c[4]) - a));
    mass_[static_cast<std::size_t>(i)] =
        description_.mass[static_cast<std::size_t>(i)].value_or(volume / 1e6);
  }
  for (int box : AnalyseBalance(*this, home).touching) foot_[static_cast<std::size_t>(box)] = true;
  // Boxes stand square at home, so their bounds tell exactly which touch or overlap; a hair of
  // slack keeps faces that meet counted as touching despite rounding. Boxes joined by a joint
  // are left out as motion planners leave out adjacent links: their blocks meet where the real
  // robot's brackets clear, so any slight turn would count.
  for (int a = 0; a < kFigureBoxes; ++a) {
    for (int b = a + 1; b < kFigureBoxes; ++b) {
      const bool touch =
          BoundsTouch(home[static_cast<std::size_t>(a)], home[static_cast<std::size_t>(b)], 0.01);
      allowed_[a][b] = allowed_[b][a] = touch || KestanM::Jointed(a, b);
    }
  }
  for (const auto& [a, b] : description_.allowedPairs) {
    if (a < 0 || b < 0 || a >= kFigureBoxes || b >= kFigureBoxes) continue;
    allowed_[a][b] = allowed_[b][a] = true;
  }
  for (int a = 0; a < kFigureBoxes; ++a) {
    for (int b = a + 1; b < kFigureBoxes; ++b) {
      if (!allowed_[a][b]) checked_.emplace_back(a, b);
    }
  }
}

bool PostureModel::Allowed(int a, int b) const {
  if (a < 0 || b < 0 || a >= kFigureBoxes || b >= kFigureBoxes) return false;
  return allowed_[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
}

Balance AnalyseBalance(const PostureModel& model, const FigureBoxes& boxes) {
  const RobotDescription& d = model.Description();
  Balance result;
  // The waist's down direction: from its top face to its bottom face.
  const BoxCorners& waist = boxes[0];
  const Vec3 down = Unit(ToVec3(waist[4]) - ToVec3(waist[0]), kDown);

  constexpr int kCorners = kFigureBoxes * 8;
  std::array<Vec3, kCorners> p;
  int lowest = 0;
  for (int i = 0; i < kCorners; ++i) {
    p[i] = ToVec3(boxes[static_cast<std::size_t>(i / 8)][static_cast<std::size_t>(i % 8)]);
    if (Dot(p[i], down) > Dot(p[lowest], down)) lowest = i;
  }
  const Vec3 v = p[lowest];
  Vec3 u1, u2;
  Across(down, u1, u2);

  // The polar points q_p / H_p. Corners level with v (within rounding) stand far out, so that
  // the faces they make with v come out flat.
  constexpr double kLevel = 1e-3;
  std::vector<V2> w;
  w.reserve(kCorners + 1);
  w.push_back(V2{0, 0, -1});
  // Corners level with v that span an area with it make a face square to the down direction:
  // the common case of a sole flat on the floor, taken as it is.
  std::vector<V2> level;
  for (int i = 0; i < kCorners; ++i) {
    if (i == lowest) continue;
    const Vec3 r = p[i] - v;
    const double h = -Dot(r, down);
    const V2 q{Dot(r, u1), Dot(r, u2), i};
    if (q.x == 0 && q.y == 0) continue;
    if (h <= kLevel) level.push_back(q);
    w.push_back(V2{q.x / std::max(h, kLevel), q.y / std::max(h, kLevel), i});
  }
  bool flat = false;
  for (std::size_t i = 1; i < level.size() && !flat; ++i) {
    flat = std::abs(level[0].x * level[i].y - level[0].y * level[i].x) > 1;
  }
  const std::vector<V2> hull = flat ? std::vector<V2>{} : Hull(w);
  // Each hull edge away from the origin is a face through v; its gradient g solves g·a = g·b = 1.
  double bestG2 = INFINITY;
  V2 g{0, 0};
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const V2 a = hull[i];
    const V2 b = hull[(i + 1) % hull.size()];
    if (a.tag < 0 || b.tag < 0) continue;
    const double det = a.x * b.y - a.y * b.x;
    if (det <= 0) continue;  // an edge the origin does not lie inside of
    const V2 cand{(b.y - a.y) / det, (a.x - b.x) / det};
    const double g2 = cand.x * cand.x + cand.y * cand.y;
    if (g2 < bestG2) {
      bestG2 = g2;
      g = cand;
    }
  }
  if (!std::isfinite(bestG2)) g = V2{0, 0};

  const Vec3 n = Unit(down + g.x * u1 + g.y * u2, kDown);
  result.floorNormal = ToPoint(n);
  // Rounding may leave a corner a hair below the plane through v: the floor goes through the
  // lowest of them along its normal.
  double offset = Dot(n, v);
  for (const Vec3& q : p) offset = std::max(offset, Dot(n, q));
  result.floorOffset = offset;
  result.leanDeg = std::acos(std::clamp(Dot(n, down), -1.0, 1.0)) * 180 / std::numbers::pi;

  Vec3 e1, e2;
  Across(n, e1, e2);
  std::vector<V2> contact;
  std::array<bool, kFigureBoxes> touching{};
  for (int i = 0; i < kCorners; ++i) {
    if (offset - Dot(n, p[i]) > d.floorTolerance) continue;
    touching[static_cast<std::size_t>(i / 8)] = true;
    contact.push_back(V2{Dot(p[i], e1), Dot(p[i], e2), i});
  }
  for (int b = 0; b < kFigureBoxes; ++b) {
    if (touching[static_cast<std::size_t>(b)]) result.touching.push_back(b);
  }
  std::vector<V2> polygon = Hull(contact);
  if (polygon.empty() && !contact.empty()) polygon.push_back(contact.front());

  Vec3 com;
  double total = 0;
  for (int b = 0; b < kFigureBoxes; ++b) {
    const BoxCorners& c = boxes[static_cast<std::size_t>(b)];
    const double m = model.Mass(b);
    com = com + (m / 2) * (ToVec3(c[0]) + ToVec3(c[6]));
    total += m;
  }
  if (total > 0) com = (1 / total) * com;
  result.centreOfMass = ToPoint(com);
  const Vec3 onFloor = com + (offset - Dot(n, com)) * n;
  result.centreOnFloor = ToPoint(onFloor);
  const double along = Dot(onFloor, n);
  for (const V2& c : polygon) {
    result.supportPolygon.push_back(ToPoint(c.x * e1 + c.y * e2 + along * n));
  }
  result.margin = SignedMargin(V2{Dot(onFloor, e1), Dot(onFloor, e2)}, polygon);
  result.verdict = result.margin >= d.warningMargin ? Verdict::Stable
                   : result.margin >= 0             ? Verdict::Marginal
                                                    : Verdict::Tips;
  return result;
}

FrameAnalysis AnalyseFrame(const PostureModel& model, const FigureBoxes& boxes) {
  FrameAnalysis result;
  result.balance = AnalyseBalance(model, boxes);
  for (int b : result.balance.touching) {
    if (!model.IsFoot(b)) result.support.push_back(b);
  }
  result.collisionsChecked = CollisionsChecked();
  FindCollisions(boxes, model.CheckedPairs(), model.Description().collisionTolerance,
                 result.collisions);
  return result;
}

}  // namespace marlu
