// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Self-collision of the figure's boxes. The one implementation that uses the collision library
// lives in collision_fcl.cpp; a build without that library compiles collision_none.cpp instead,
// which checks nothing and says so.

#include <utility>
#include <vector>

#include "robot/figure.h"

namespace marlu {

struct BoxCollision {
  int a = 0;  // lower box index
  int b = 0;
  double depth = 0;  // penetration in world units
};

// Whether this build checks collisions at all.
bool CollisionsChecked();

// The pairs among `pairs` whose boxes penetrate each other deeper than `tolerance`, appended to
// `out` in the order of `pairs`. Pairs whose bounding boxes do not overlap are passed over cheaply.
void FindCollisions(const FigureBoxes& boxes, const std::vector<std::pair<int, int>>& pairs,
                    double tolerance, std::vector<BoxCollision>& out);

// Whether two boxes touch or overlap, judged by their axis-aligned bounds grown by `gap`: exact
// for the home pose, where every box stands square.
bool BoundsTouch(const BoxCorners& a, const BoxCorners& b, double gap);

}  // namespace marlu
