// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Self-collision of the figure's boxes. The checks are handed what they test collisions with, so
// that what a report says about them follows from what was run: the collision library (all of
// it in collision_fcl.cpp), or nothing at all, which says so. BuiltInCollisionCheck is the one
// place a build's choice shows: collision_fcl.cpp with the library, collision_none.cpp without.

#include <utility>
#include <vector>

#include "robot/figure.h"

namespace marlu {

struct BoxCollision {
  int a = 0;  // lower box index
  int b = 0;
  double depth = 0;  // penetration in world units
};

class CollisionCheck {
 public:
  virtual ~CollisionCheck() = default;
  // Whether collisions are tested at all; every report of a check that tests none says so.
  virtual bool Checked() const = 0;
  // The pairs among `pairs` whose boxes penetrate each other deeper than `tolerance`, appended
  // to `out` in the order of `pairs`.
  virtual void Find(const FigureBoxes& boxes, const std::vector<std::pair<int, int>>& pairs,
                    double tolerance, std::vector<BoxCollision>& out) const = 0;
};

// Tests nothing and says so.
const CollisionCheck& NoCollisionCheck();

// The collision library's check where this build has the library; NoCollisionCheck without it.
const CollisionCheck& BuiltInCollisionCheck();

// Whether two boxes touch or overlap, judged by their axis-aligned bounds grown by `gap`: exact
// for the home pose, where every box stands square.
bool BoundsTouch(const BoxCorners& a, const BoxCorners& b, double gap);

}  // namespace marlu
