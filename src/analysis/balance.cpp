// SPDX-License-Identifier: GPL-3.0-or-later
// Balance rests the rigid pose where the robot would rest. From the face it stood on in the frame
// before (gravity carried along with the box it stood on, so that a joint turning above a foot
// does not tilt the floor), the pose is set down on its lowest corner; while the centre of mass
// lies outside the support polygon, it rolls about the polygon's edge or corner nearest the
// centre of mass until the next corner comes down, and again, until it rests or has rolled past
// the fall angle. The first frame stands the waist upright.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/posture.h"
#include "analysis/support_polygon.h"
#include "analysis/vec3.h"
#include "robot/kestan_m.h"

namespace marlu {
namespace {

// The direction a vector with none is given: straight down.
constexpr Vec3 kDown{0, 0, -1};

constexpr int kCorners = kFigureBoxes * 8;
using Corners = std::array<Vec3, kCorners>;
// A roll past this lays the robot down rather than rocking it: a fall, whatever it comes to rest
// on.
constexpr double kFallDeg = 45;
constexpr double kDegrees = 180 / std::numbers::pi;
// Rolls from one corner to the next; a pose meets far fewer corners before it rests or falls.
constexpr int kMaxRolls = 48;
// A corner this close to the pivot, across it or above the floor, lies on the line the pose turns
// about: rounding, not a corner that stops the roll.
constexpr double kOnPivot = 1e-9;
// The least a roll turns, in radians: a corner that met the floor already must move the pose on,
// or the roll would stand still.
constexpr double kLeastRoll = 1e-7;
// The helper direction for the floor's frame: x unless the normal lies too close to x for a
// cross product with it to be well conditioned.
constexpr double kNearlyX = 0.9;

// Two directions across `n`, completing a right-handed frame.
void Across(Vec3 n, Vec3& u, Vec3& v) {
  const Vec3 helper = std::abs(n.x) < kNearlyX ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  u = Unit(Cross(helper, n), kDown);
  v = Cross(n, u);
}

// A box's three edges from its first corner, at length 1: the frame a stance is carried in.
std::array<Vec3, 3> EdgesOf(const BoxCorners& c) {
  const Vec3 a = ToVec3(c[0]);
  return {Unit(ToVec3(c[1]) - a), Unit(ToVec3(c[3]) - a), Unit(ToVec3(c[4]) - a)};
}

double DegreesBetween(Vec3 a, Vec3 b) {
  return std::acos(std::clamp(Dot(a, b), -1.0, 1.0)) * kDegrees;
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
    contact.push_back(V2{Dot(q, f.e1), Dot(q, f.e2)});
  }
  f.polygon = Hull(contact);
  if (f.polygon.empty() && !contact.empty()) f.polygon.push_back(contact.front());
  f.margin = SignedMargin(V2{Dot(com, f.e1), Dot(com, f.e2)}, f.polygon);
  return f;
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
      if (x <= kOnPivot || y <= kOnPivot) continue;
      angle = std::min(angle, std::atan2(y, x));
    }
    // Nothing in the way: it lies down; a corner that met the floor already moves the pose on.
    angle = std::max(angle, kLeastRoll);
    n = Unit(std::cos(angle) * n + std::sin(angle) * out, n);
    face = FaceAlong(p, com, n, tolerance);
    if (DegreesBetween(n, n0) > kFallDeg) {
      r.fellPast = true;
      break;
    }
  }
  r.last = face;
  r.rollDeg = DegreesBetween(face.n, n0);
  return r;
}

std::vector<int> BoxList(const std::array<bool, kFigureBoxes>& on) {
  std::vector<int> boxes;
  for (int b = 0; b < kFigureBoxes; ++b) {
    if (on[static_cast<std::size_t>(b)]) boxes.push_back(b);
  }
  return boxes;
}

// The down direction along a box's edges from its first corner, to its opposite face.
Vec3 DownOf(const BoxCorners& c, Vec3 ifZero = {}) {
  return Unit(ToVec3(c[4]) - ToVec3(c[0]), ifZero);
}

Corners CornersOf(const FigureBoxes& boxes) {
  Corners p;
  for (int i = 0; i < kCorners; ++i) {
    p[static_cast<std::size_t>(i)] =
        ToVec3(boxes[static_cast<std::size_t>(i / 8)][static_cast<std::size_t>(i % 8)]);
  }
  return p;
}

Vec3 CentreOfMass(const PostureModel& model, const FigureBoxes& boxes) {
  Vec3 com;
  double total = 0;
  for (int b = 0; b < kFigureBoxes; ++b) {
    const BoxCorners& c = boxes[static_cast<std::size_t>(b)];
    const double m = model.Mass(b);
    com = com + (m / 2) * (ToVec3(c[0]) + ToVec3(c[6]));
    total += m;
  }
  if (total > 0) com = (1 / total) * com;
  return com;
}

// The floor: each box it rested on may be the one that kept its place, so gravity is carried
// along with each of them; the robot stays on the one that turns it least. Without a stance, the
// waist stands upright.
std::vector<Vec3> FloorsToTry(const PostureModel& model, const FigureBoxes& boxes,
                              const Stance& before, Vec3 waistDown) {
  if (!before.known) return {waistDown};
  auto along = [&](int box) {
    const std::array<Vec3, 3> e = EdgesOf(boxes[static_cast<std::size_t>(box)]);
    return Unit(before.down.x * e[0] + before.down.y * e[1] + before.down.z * e[2], waistDown);
  };
  std::vector<Vec3> downs{along(before.reference)};
  for (int box : before.resting) {
    if (box != before.reference && model.IsFoot(box)) downs.push_back(along(box));
  }
  return downs;
}

struct Landing {
  Rest rest;
  std::vector<BelowFloor> below;
};

// The support: the pose set down along `n` and rolled to rest. The face it stood on goes through
// the lowest of the boxes it stood on when the line began; a foot that was off the floor then and
// now reaches under it scuffs the floor, and stands on the face.
Landing SetDown(Corners q, Vec3 com, Vec3 n, const Stance& before, double tolerance) {
  Landing landing;
  if (before.known) {
    double anchor = -INFINITY;
    const std::vector<int>& planted = before.planted.empty() ? before.resting : before.planted;
    for (int box : planted) {
      for (int c = 0; c < 8; ++c) {
        anchor = std::max(anchor, Dot(n, q[static_cast<std::size_t>(box * 8 + c)]));
      }
    }
    for (int box : before.swinging) {
      if (std::binary_search(planted.begin(), planted.end(), box)) continue;
      double depth = 0;
      for (int c = 0; c < 8; ++c) {
        Vec3& corner = q[static_cast<std::size_t>(box * 8 + c)];
        const double under = Dot(n, corner) - anchor;
        if (under <= 0) continue;
        depth = std::max(depth, under);
        corner = corner - under * n;
      }
      if (depth > tolerance) landing.below.push_back({box, depth});
    }
  }
  landing.rest = RollToRest(q, com, n, tolerance);
  return landing;
}

// Deepest first; a foot is named once, by its deepest block: the ankle goes down with its sole.
std::vector<BelowFloor> FeetBelow(std::vector<BelowFloor> below) {
  std::sort(below.begin(), below.end(),
            [](const BelowFloor& a, const BelowFloor& b) { return a.depth > b.depth; });
  std::vector<BelowFloor> feet;
  for (const BelowFloor& b : below) {
    if (std::none_of(feet.begin(), feet.end(),
                     [&](const BelowFloor& kept) { return KestanM::Jointed(kept.box, b.box); })) {
      feet.push_back(b);
    }
  }
  return feet;
}

// How far it has rolled off its feet: a foot that stands flat has its sole square to the floor.
// Joints turning above a flat foot move the body, not the foot, so they count for nothing; a lift
// that rocks the pose a little each frame adds up here. The foot it stood on tells, as long as it
// stays on the floor; otherwise the flattest foot it rests on. -1: it rests on no foot.
double FootTilt(const PostureModel& model, const FigureBoxes& boxes, const Face& last,
                const std::vector<int>& restingOn, const Stance& before, bool keepsReference) {
  auto tiltOf = [&](int box) {
    return DegreesBetween(DownOf(boxes[static_cast<std::size_t>(box)], last.n), last.n);
  };
  if (keepsReference) return tiltOf(before.reference);
  double footTilt = -1;
  for (int box : restingOn) {
    if (!model.IsFoot(box)) continue;
    footTilt = footTilt < 0 ? tiltOf(box) : std::min(footTilt, tiltOf(box));
  }
  return footTilt;
}

// The verdict. Rolling over onto something new that is not a foot, or onto no foot at all, is a
// fall; a kneel that comes down bit by bit is a stand on something else, not a fall.
Verdict Judge(const PostureModel& model, const Rest& rest, const Balance& b, const Stance& before,
              double footTilt) {
  const RobotDescription& d = model.Description();
  bool ontoOther = false;
  for (int box : b.restingOn) {
    const bool wasOn = before.known
                           ? std::binary_search(before.resting.begin(), before.resting.end(), box)
                           : rest.first.touching[static_cast<std::size_t>(box)];
    if (!model.IsFoot(box) && !wasOn) ontoOther = true;
  }
  const bool rolled = b.rollDeg > d.tipDeg;
  if (rest.fellPast || b.rollDeg > kFallDeg || (rest.rollDeg > d.tipDeg && ontoOther) ||
      (rolled && footTilt < 0)) {
    return Verdict::Falls;
  }
  if (rolled) return Verdict::Tips;
  return rest.last.margin >= d.warningMargin ? Verdict::Stable : Verdict::Marginal;
}

// The next frame stands where this one rests; after a fall, on its feet again, as if picked up
// and set down.
Stance NextStance(const PostureModel& model, const FigureBoxes& boxes, const Balance& b,
                  const Face& last, const Stance& before, bool keepsReference, Vec3 waistDown) {
  Stance next;
  next.known = true;
  next.planted = before.planted;
  next.swinging = before.swinging;
  if (b.verdict != Verdict::Falls) {
    next.resting = b.restingOn;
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
    return next;
  }
  // On the foot that stands most nearly square to the waist.
  double best = -2;  // below any cosine
  for (int box = 0; box < kFigureBoxes; ++box) {
    if (!model.IsFoot(box)) continue;
    const double square = Dot(DownOf(boxes[static_cast<std::size_t>(box)]), waistDown);
    if (square > best) {
      best = square;
      next.reference = box;
    }
  }
  next.resting.push_back(next.reference);
  // Its sole flat: the box's own down edge.
  next.down = Vec3{0, 0, 1};
  return next;
}

}  // namespace

Balance AnalyseBalance(const PostureModel& model, const FigureBoxes& boxes, const Stance& before) {
  const RobotDescription& d = model.Description();
  // The waist's down direction: from its top face to its bottom face.
  const Vec3 waistDown = DownOf(boxes[0], kDown);
  const Corners corners = CornersOf(boxes);
  const Vec3 com = CentreOfMass(model, boxes);

  // The floor and the support: of the floors to try, the one it rolls least from.
  Landing best;
  bool found = false;
  for (const Vec3 n : FloorsToTry(model, boxes, before, waistDown)) {
    Landing landing = SetDown(corners, com, n, before, d.floorTolerance);
    if (!found || landing.rest.rollDeg < best.rest.rollDeg) {
      best = std::move(landing);
      found = true;
    }
  }
  const Face& first = best.rest.first;
  const Face& last = best.rest.last;

  Balance result;
  result.belowFloor = FeetBelow(std::move(best.below));
  result.touching = BoxList(first.touching);
  result.restingOn = BoxList(last.touching);

  // The verdict.
  const bool keepsReference =
      before.known && model.IsFoot(before.reference) &&
      std::binary_search(result.restingOn.begin(), result.restingOn.end(), before.reference);
  const double footTilt = FootTilt(model, boxes, last, result.restingOn, before, keepsReference);
  result.rollDeg = std::max(best.rest.rollDeg, footTilt);
  result.verdict = Judge(model, best.rest, result, before, footTilt);

  // What is shown: where it rests, or for a tip or a fall the face it stood on.
  const bool tipped = result.verdict == Verdict::Tips || result.verdict == Verdict::Falls;
  const Face& shown = tipped ? first : last;
  result.margin = shown.margin;
  result.floorNormal = ToPoint(shown.n);
  result.floorOffset = shown.offset;
  result.leanDeg = DegreesBetween(last.n, waistDown);
  result.centreOfMass = ToPoint(com);
  const Vec3 onFloor = com + (shown.offset - Dot(shown.n, com)) * shown.n;
  result.centreOnFloor = ToPoint(onFloor);
  for (const V2& c : shown.polygon) {
    result.supportPolygon.push_back(
        ToPoint(c.x * shown.e1 + c.y * shown.e2 + shown.offset * shown.n));
  }

  result.after = NextStance(model, boxes, result, last, before, keepsReference, waistDown);
  return result;
}

}  // namespace marlu
