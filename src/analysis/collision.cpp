// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/collision.h"

#include <algorithm>

namespace marlu {
namespace {

// Reports that it tests nothing, and its Find appends nothing, so `out` stays exactly as the
// caller passed it.
class Unchecked final : public CollisionCheck {
 public:
  bool Checked() const override { return false; }
  void Find(const FigureBoxes&, const std::vector<std::pair<int, int>>&, double,
            std::vector<BoxCollision>&) const override {}
};

}  // namespace

const CollisionCheck& NoCollisionCheck() {
  // A function-local static is built once, on the first call, and lives to the program's end, so
  // every caller gets a reference to the same object and that reference stays valid.
  static const Unchecked unchecked;
  return unchecked;
}

bool BoundsTouch(const BoxCorners& a, const BoxCorners& b, double gap) {
  auto lo = [](const BoxCorners& c, float Point3D::*axis) {
    float v = c[0].*axis;
    for (const Point3D& p : c) v = std::min(v, p.*axis);
    // Minimum and maximum are taken in float and only then widened, so adding `gap` happens in
    // double.
    return double{v};
  };
  auto hi = [](const BoxCorners& c, float Point3D::*axis) {
    float v = c[0].*axis;
    for (const Point3D& p : c) v = std::max(v, p.*axis);
    return double{v};
  };
  // The boxes are apart as soon as one axis separates them by more than `gap`: for example, a
  // spans X 0 to 10 and b spans 12 to 20, so with gap 1 the test 12 > 11 returns false, and with
  // gap 2 the test 12 > 12 fails and X counts as touching.
  for (float Point3D::*axis : {&Point3D::X, &Point3D::Y, &Point3D::Z}) {
    if (lo(a, axis) > hi(b, axis) + gap || lo(b, axis) > hi(a, axis) + gap) return false;
  }
  return true;
}

}  // namespace marlu
