// SPDX-License-Identifier: GPL-3.0-or-later
// Balance rests the rigid pose where the robot would rest. From the face it stood on in the frame
// before (gravity carried along with the box it stood on, so that a joint turning above a foot
// does not tilt the floor), the pose is set down on its lowest corner; while the centre of mass
// lies outside the support polygon, it rolls about the polygon's edge or corner nearest the
// centre of mass until the next corner comes down, and again, until it rests or has rolled past
// the fall angle. The first frame stands the waist upright.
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

PostureModel::PostureModel(RobotDescription description, const ChannelPositions& neutral,
                           const CollisionCheck& collisions)
    : description_(std::move(description)), neutral_(neutral), collisions_(&collisions) {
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

namespace {

constexpr int kCorners = kFigureBoxes * 8;
using Corners = std::array<Vec3, kCorners>;
constexpr double kFallDeg = 45;
constexpr double kDegrees = 180 / std::numbers::pi;
// Rolls from one corner to the next; a pose meets far fewer corners before it rests or falls.
constexpr int kMaxRolls = 48;

// A box's three edges from its first corner, at length 1: the frame a stance is carried in.
std::array<Vec3, 3> EdgesOf(const BoxCorners& c) {
  const Vec3 a = ToVec3(c[0]);
  return {Unit(ToVec3(c[1]) - a), Unit(ToVec3(c[3]) - a), Unit(ToVec3(c[4]) - a)};
}

// One face the pose stands on: the floor's normal and offset, what touches it, the margin.
struct Face {
  Vec3 n;
  double offset = 0;
  Vec3 e1, e2;
  std::vector<V2> polygon;
  std::array<bool, kFigureBoxes> touching{};
  std::array<int, kFigureBoxes> cornersOn{};
  double margin = 0;
};

Face FaceAlong(const Corners& p, Vec3 com, Vec3 n, double tolerance) {
  Face f;
  f.n = n;
  f.offset = -INFINITY;
  for (const Vec3& q : p) f.offset = std::max(f.offset, Dot(n, q));
  Across(n, f.e1, f.e2);
  std::vector<V2> contact;
  for (int i = 0; i < kCorners; ++i) {
    if (f.offset - Dot(n, p[static_cast<std::size_t>(i)]) > tolerance) continue;
    f.touching[static_cast<std::size_t>(i / 8)] = true;
    ++f.cornersOn[static_cast<std::size_t>(i / 8)];
    const Vec3& q = p[static_cast<std::size_t>(i)];
    contact.push_back(V2{Dot(q, f.e1), Dot(q, f.e2), i});
  }
  f.polygon = Hull(contact);
  if (f.polygon.empty() && !contact.empty()) f.polygon.push_back(contact.front());
  f.margin = SignedMargin(V2{Dot(com, f.e1), Dot(com, f.e2)}, f.polygon);
  return f;
}

// The point of the polygon's boundary nearest `c`.
V2 NearestOnBoundary(V2 c, const std::vector<V2>& h) {
  if (h.size() == 1) return h[0];
  V2 best = h[0];
  double bestD = INFINITY;
  const std::size_t edges = h.size() == 2 ? 1 : h.size();
  for (std::size_t i = 0; i < edges; ++i) {
    const V2 a = h[i];
    const V2 b = h[(i + 1) % h.size()];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t =
        len2 > 0 ? std::clamp(((c.x - a.x) * dx + (c.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    const V2 q{a.x + t * dx, a.y + t * dy};
    const double d = std::hypot(c.x - q.x, c.y - q.y);
    if (d < bestD) {
      bestD = d;
      best = q;
    }
  }
  return best;
}

struct Rest {
  Face first;  // the face it was set down on
  Face last;   // where it rests, or where the roll passed the fall angle
  double rollDeg = 0;
  bool fellPast = false;
};

// Sets the pose down along `n` and rolls it until the centre of mass stands over its support.
Rest RollToRest(const Corners& p, Vec3 com, Vec3 n, double tolerance) {
  Rest r;
  const Vec3 n0 = n;
  r.first = FaceAlong(p, com, n, tolerance);
  Face face = r.first;
  for (int roll = 0; roll < kMaxRolls && face.margin < 0; ++roll) {
    // The centre of mass goes down over the nearest edge or corner, turning the floor's normal
    // towards it until the next corner reaches the floor.
    const V2 c{Dot(com, face.e1), Dot(com, face.e2)};
    const V2 pivot = NearestOnBoundary(c, face.polygon);
    const Vec3 out = Unit((c.x - pivot.x) * face.e1 + (c.y - pivot.y) * face.e2);
    if (Length(out) == 0) break;
    const Vec3 q = pivot.x * face.e1 + pivot.y * face.e2 + face.offset * n;
    double angle = std::numbers::pi / 2;
    for (const Vec3& corner : p) {
      const Vec3 at = corner - q;
      const double x = Dot(at, out);
      const double y = -Dot(at, n);
      if (x <= 1e-9 || y <= 1e-9) continue;
      angle = std::min(angle, std::atan2(y, x));
    }
    // Nothing in the way: it lies down; a corner that met the floor already moves the pose on.
    angle = std::max(angle, 1e-7);
    n = Unit(std::cos(angle) * n + std::sin(angle) * out, n);
    face = FaceAlong(p, com, n, tolerance);
    if (std::acos(std::clamp(Dot(n, n0), -1.0, 1.0)) * kDegrees > kFallDeg) {
      r.fellPast = true;
      break;
    }
  }
  r.last = face;
  r.rollDeg = std::acos(std::clamp(Dot(face.n, n0), -1.0, 1.0)) * kDegrees;
  return r;
}

std::vector<int> BoxList(const std::array<bool, kFigureBoxes>& on) {
  std::vector<int> boxes;
  for (int b = 0; b < kFigureBoxes; ++b) {
    if (on[static_cast<std::size_t>(b)]) boxes.push_back(b);
  }
  return boxes;
}

}  // namespace

Balance AnalyseBalance(const PostureModel& model, const FigureBoxes& boxes, const Stance& before) {
  const RobotDescription& d = model.Description();
  Balance result;
  // The waist's down direction: from its top face to its bottom face.
  const BoxCorners& waist = boxes[0];
  const Vec3 waistDown = Unit(ToVec3(waist[4]) - ToVec3(waist[0]), kDown);

  Corners p;
  for (int i = 0; i < kCorners; ++i) {
    p[static_cast<std::size_t>(i)] =
        ToVec3(boxes[static_cast<std::size_t>(i / 8)][static_cast<std::size_t>(i % 8)]);
  }
  Vec3 com;
  double total = 0;
  for (int b = 0; b < kFigureBoxes; ++b) {
    const BoxCorners& c = boxes[static_cast<std::size_t>(b)];
    const double m = model.Mass(b);
    com = com + (m / 2) * (ToVec3(c[0]) + ToVec3(c[6]));
    total += m;
  }
  if (total > 0) com = (1 / total) * com;

  // Each box it rested on may be the one that kept its place; the robot stays on the one that
  // turns it least. Without a stance, the waist stands upright.
  struct Start {
    Vec3 n;
    double anchor = -INFINITY;
  };
  std::vector<Start> starts;
  if (before.known) {
    auto along = [&](int box) {
      const std::array<Vec3, 3> e = EdgesOf(boxes[static_cast<std::size_t>(box)]);
      return Unit(before.down.x * e[0] + before.down.y * e[1] + before.down.z * e[2], waistDown);
    };
    starts.push_back({along(before.reference)});
    for (int box : before.resting) {
      if (box != before.reference && model.IsFoot(box)) starts.push_back({along(box)});
    }
  } else {
    starts.push_back({waistDown});
  }

  Rest best;
  std::vector<BelowFloor> bestBelow;
  bool found = false;
  for (Start& s : starts) {
    Corners q = p;
    std::vector<BelowFloor> below;
    if (before.known) {
      // The face it stood on goes through the lowest of the boxes it stood on when the line
      // began; a foot that was off the floor then and now reaches under it scuffs the floor,
      // and stands on the face.
      const std::vector<int>& planted = before.planted.empty() ? before.resting : before.planted;
      for (int box : planted) {
        for (int c = 0; c < 8; ++c) {
          s.anchor = std::max(s.anchor, Dot(s.n, q[static_cast<std::size_t>(box * 8 + c)]));
        }
      }
      for (int box : before.swinging) {
        if (std::binary_search(planted.begin(), planted.end(), box)) continue;
        double depth = 0;
        for (int c = 0; c < 8; ++c) {
          Vec3& corner = q[static_cast<std::size_t>(box * 8 + c)];
          const double under = Dot(s.n, corner) - s.anchor;
          if (under <= 0) continue;
          depth = std::max(depth, under);
          corner = corner - under * s.n;
        }
        if (depth > d.floorTolerance) below.push_back({box, depth});
      }
    }
    Rest r = RollToRest(q, com, s.n, d.floorTolerance);
    if (!found || r.rollDeg < best.rollDeg) {
      best = std::move(r);
      bestBelow = std::move(below);
      found = true;
    }
  }
  std::sort(bestBelow.begin(), bestBelow.end(),
            [](const BelowFloor& a, const BelowFloor& b) { return a.depth > b.depth; });
  // A foot is named once, by its deepest block: the ankle goes down with its sole.
  for (const BelowFloor& below : bestBelow) {
    if (std::none_of(
            result.belowFloor.begin(), result.belowFloor.end(),
            [&](const BelowFloor& kept) { return KestanM::Jointed(kept.box, below.box); })) {
      result.belowFloor.push_back(below);
    }
  }

  const Face& first = best.first;
  const Face& last = best.last;
  result.touching = BoxList(first.touching);
  result.restingOn = BoxList(last.touching);
  // How far it has rolled off its feet: a foot that stands flat has its sole square to the floor.
  // Joints turning above a flat foot move the body, not the foot, so they count for nothing; a
  // lift that rocks the pose a little each frame adds up here. The foot it stood on tells, as long
  // as it stays on the floor; otherwise the flattest foot it rests on.
  auto tiltOf = [&](int box) {
    const BoxCorners& c = boxes[static_cast<std::size_t>(box)];
    const Vec3 soleDown = Unit(ToVec3(c[4]) - ToVec3(c[0]), last.n);
    return std::acos(std::clamp(Dot(soleDown, last.n), -1.0, 1.0)) * kDegrees;
  };
  const bool keepsReference =
      before.known && model.IsFoot(before.reference) &&
      std::binary_search(result.restingOn.begin(), result.restingOn.end(), before.reference);
  double footTilt = -1;
  if (keepsReference) {
    footTilt = tiltOf(before.reference);
  } else {
    for (int box : result.restingOn) {
      if (!model.IsFoot(box)) continue;
      footTilt = footTilt < 0 ? tiltOf(box) : std::min(footTilt, tiltOf(box));
    }
  }
  result.rollDeg = std::max(best.rollDeg, footTilt);
  bool ontoOther = false;
  for (int box : result.restingOn) {
    const bool wasOn = before.known
                           ? std::binary_search(before.resting.begin(), before.resting.end(), box)
                           : first.touching[static_cast<std::size_t>(box)];
    if (!model.IsFoot(box) && !wasOn) ontoOther = true;
  }
  const bool rolled = result.rollDeg > d.tipDeg;
  // Rolling over onto something new that is not a foot, or onto no foot at all, is a fall; a
  // kneel that comes down bit by bit is a stand on something else, not a fall.
  if (best.fellPast || result.rollDeg > kFallDeg || (best.rollDeg > d.tipDeg && ontoOther) ||
      (rolled && footTilt < 0)) {
    result.verdict = Verdict::Falls;
  } else if (rolled) {
    result.verdict = Verdict::Tips;
  } else {
    result.verdict = last.margin >= d.warningMargin ? Verdict::Stable : Verdict::Marginal;
  }
  const bool tipped = result.verdict == Verdict::Tips || result.verdict == Verdict::Falls;
  const Face& shown = tipped ? first : last;
  result.margin = shown.margin;
  result.floorNormal = ToPoint(shown.n);
  result.floorOffset = shown.offset;
  result.leanDeg = std::acos(std::clamp(Dot(last.n, waistDown), -1.0, 1.0)) * kDegrees;
  result.centreOfMass = ToPoint(com);
  const Vec3 onFloor = com + (shown.offset - Dot(shown.n, com)) * shown.n;
  result.centreOnFloor = ToPoint(onFloor);
  for (const V2& c : shown.polygon) {
    result.supportPolygon.push_back(
        ToPoint(c.x * shown.e1 + c.y * shown.e2 + shown.offset * shown.n));
  }

  // The next frame stands where this one rests; after a fall, on its feet again, as if picked
  // up and set down.
  Stance& next = result.after;
  next.known = true;
  next.planted = before.planted;
  next.swinging = before.swinging;
  if (result.verdict != Verdict::Falls) {
    next.resting = result.restingOn;
    int reference = next.resting.empty() ? 0 : next.resting.front();
    for (int box : next.resting) {
      if (last.cornersOn[static_cast<std::size_t>(box)] >=
          last.cornersOn[static_cast<std::size_t>(reference)]) {
        reference = box;
      }
    }
    if (keepsReference) reference = before.reference;
    next.reference = reference;
    const std::array<Vec3, 3> e = EdgesOf(boxes[static_cast<std::size_t>(reference)]);
    next.down = Vec3{Dot(last.n, e[0]), Dot(last.n, e[1]), Dot(last.n, e[2])};
  } else {
    // On the foot that stands most nearly square to the waist.
    next.resting.clear();
    double best = -2;
    for (int box = 0; box < kFigureBoxes; ++box) {
      if (!model.IsFoot(box)) continue;
      const BoxCorners& c = boxes[static_cast<std::size_t>(box)];
      const double square = Dot(Unit(ToVec3(c[4]) - ToVec3(c[0])), waistDown);
      if (square > best) {
        best = square;
        next.reference = box;
      }
    }
    next.resting.push_back(next.reference);
    // Its sole flat: the box's own down edge.
    next.down = Vec3{0, 0, 1};
  }
  return result;
}

FrameAnalysis AnalyseFrame(const PostureModel& model, const FigureBoxes& boxes,
                           const Stance& before) {
  FrameAnalysis result;
  result.balance = AnalyseBalance(model, boxes, before);
  for (int b : result.balance.restingOn) {
    if (!model.IsFoot(b)) result.support.push_back(b);
  }
  result.collisionsChecked = model.Collisions().Checked();
  model.Collisions().Find(boxes, model.CheckedPairs(), model.Description().collisionTolerance,
                          result.collisions);
  return result;
}

}  // namespace marlu
