// SPDX-License-Identifier: GPL-3.0-or-later
// Self-collision through FCL, the collision library of robot motion planners. Every use of it is
// in this file.
#include <fcl/geometry/shape/box.h>
#include <fcl/math/bv/OBB.h>
#include <fcl/narrowphase/collision.h>

#include <array>
#include <cmath>
#include <optional>

#include "analysis/collision.h"

namespace marlu {
namespace {

struct Bounds {
  std::array<double, 3> lo;
  std::array<double, 3> hi;
};

Bounds BoundsOf(const BoxCorners& c) {
  Bounds b{{c[0].X, c[0].Y, c[0].Z}, {c[0].X, c[0].Y, c[0].Z}};
  for (const Point3D& p : c) {
    const std::array<double, 3> v{p.X, p.Y, p.Z};
    for (int k = 0; k < 3; ++k) {
      b.lo[k] = std::min(b.lo[k], v[k]);
      b.hi[k] = std::max(b.hi[k], v[k]);
    }
  }
  return b;
}

// Overlap deeper than `tolerance` on every axis: anything shallower cannot penetrate deeper.
bool BoundsOverlap(const Bounds& a, const Bounds& b, double tolerance) {
  for (int k = 0; k < 3; ++k) {
    if (a.lo[k] + tolerance >= b.hi[k] || b.lo[k] + tolerance >= a.hi[k]) return false;
  }
  return true;
}

Eigen::Vector3d V(Point3D p) { return {p.X, p.Y, p.Z}; }

// A box of the figure as FCL sees it: its size and its pose, from its eight corners. The edges
// from corner a to b, d and e span it; the corners of the table need not run low to high, so an
// axis is turned round where that would make the frame mirrored.
struct Solid {
  fcl::Boxd shape{1, 1, 1};
  fcl::Transform3d pose = fcl::Transform3d::Identity();
  // The same box shrunk on every side by tolerance / (2 sqrt 3): along any direction that takes
  // at most the tolerance off two boxes' overlap, so boxes deeper in than the tolerance still
  // overlap shrunk.
  fcl::OBBd inner;
};

Solid SolidOf(const BoxCorners& c, double shrink) {
  const Eigen::Vector3d a = V(c[0]);
  Eigen::Vector3d ex = V(c[1]) - a;
  Eigen::Vector3d ey = V(c[3]) - a;
  Eigen::Vector3d ez = V(c[4]) - a;
  Solid s;
  s.shape.side = Eigen::Vector3d(ex.norm(), ey.norm(), ez.norm());
  // A flat box would have no frame; the figure has none, but a zero edge must not divide.
  Eigen::Matrix3d r = Eigen::Matrix3d::Identity();
  if (s.shape.side.minCoeff() > 0) {
    ex.normalize();
    ey.normalize();
    ez.normalize();
    if (ex.cross(ey).dot(ez) < 0) ez = -ez;
    r.col(0) = ex;
    r.col(1) = ey;
    r.col(2) = ez;
  }
  s.pose.linear() = r;
  s.pose.translation() = (a + V(c[6])) / 2;
  s.inner.axis = r;
  s.inner.To = s.pose.translation();
  s.inner.extent = (s.shape.side / 2).array() - shrink;
  s.inner.extent = s.inner.extent.cwiseMax(0.0);
  return s;
}

// Pairs whose bounding boxes do not overlap are passed over cheaply.
class FclCheck final : public CollisionCheck {
 public:
  bool Checked() const override { return true; }
  void Find(const FigureBoxes& boxes, const std::vector<std::pair<int, int>>& pairs,
            double tolerance, std::vector<BoxCollision>& out) const override;
};

void FclCheck::Find(const FigureBoxes& boxes, const std::vector<std::pair<int, int>>& pairs,
                    double tolerance, std::vector<BoxCollision>& out) const {
  std::array<Bounds, kFigureBoxes> bounds;
  for (int i = 0; i < kFigureBoxes; ++i) bounds[i] = BoundsOf(boxes[i]);
  std::array<std::optional<Solid>, kFigureBoxes> solids;
  auto solid = [&](int i) -> const Solid& {
    if (!solids[i]) solids[i] = SolidOf(boxes[i], tolerance / (2 * std::sqrt(3.0)));
    return *solids[i];
  };
  const fcl::CollisionRequestd request(8, true);
  for (const auto& [a, b] : pairs) {
    if (!BoundsOverlap(bounds[a], bounds[b], tolerance)) continue;
    const Solid& sa = solid(a);
    const Solid& sb = solid(b);
    // FCL's own separating-axis test of the boxes' frames turns most near misses away before the
    // full contact query.
    if (!sa.inner.overlap(sb.inner)) continue;
    fcl::CollisionResultd result;
    fcl::collide(&sa.shape, sa.pose, &sb.shape, sb.pose, request, result);
    double depth = 0;
    for (std::size_t k = 0; k < result.numContacts(); ++k) {
      depth = std::max(depth, result.getContact(k).penetration_depth);
    }
    if (depth > tolerance) out.push_back(BoxCollision{a, b, depth});
  }
}

}  // namespace

const CollisionCheck& BuiltInCollisionCheck() {
  static const FclCheck check;
  return check;
}

}  // namespace marlu
